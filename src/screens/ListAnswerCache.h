#pragma once

#include "platform/xml/XmlDocument.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The cached answers of folders and playlists, one file per server and id in the answer cache
// folder. Their names never begin like the index answers', so the index pattern skips them.
// {0} is the server address less its user information, {1} the id.
inline constexpr std::string_view FolderAnswerFormat = "folder-{0}-{1}";
inline constexpr std::string_view PlaylistAnswerFormat = "playlist-{0}-{1}";

// The answer file for this format, server and id in the documents folder's answer cache (the
// folder is made when missing), with every '/' and ':' of the name made '_'; nothing when the
// result could not name a file there. Any thread.
std::optional<std::filesystem::path> ListAnswerFile(
    std::string_view format, std::string_view serverAddress, std::string_view id);

// The parsed answer, or nothing for a missing file. A file that can't be read or parsed is
// deleted and counts as none, so a damaged answer never blocks the list. Any thread.
std::optional<platform::XmlDocument> ReadListAnswer(const std::filesystem::path& file);

// Replaces the file with text, atomically; a failure leaves the older answer. Never fails.
void WriteListAnswer(const std::filesystem::path& file, std::string_view text);
