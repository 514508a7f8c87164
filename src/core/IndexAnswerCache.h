#pragma once

#include "platform/xml/XmlDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cached index answer of the answer cache folder: one file per server, named after the
// server address and the stamp the server gave its index. Only the newest answer is kept.
// Other answers in that folder (folders, playlists) must not begin with IndexCacheName's fixed
// part, so that AnswerCachePattern matches the index answers and nothing else.

// Filled with the server address less its user information (a password typed into it must not
// show in a folder listing), whose '/' and ':' then become '_'.
inline constexpr std::string_view IndexCacheName = "index-{0}";
inline constexpr std::string_view IndexStampSeparator = "@";
inline constexpr std::string_view WildcardSuffix = "*";
// Matches the index answer files of every server.
inline constexpr std::string_view AnswerCachePattern = "index-*";

// IndexCacheName filled with the address less its user information, '/' and ':' replaced: addresses
// differing only in those characters and '_' share one name. Pure.
std::string IndexAnswerName(std::string_view serverAddress);

// The whole file name for an answer with this stamp, or nothing when it could leave the folder
// or name no file (the stamp comes from the server). Pure.
std::optional<std::string> IndexAnswerFileName(
    std::string_view serverAddress, std::string_view stamp);

// Whether name matches a pattern in which '*' stands for any run of characters. Pure.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The server's index answer files in folder, in the order of the folder listing. A missing or
// unreadable folder has none.
std::vector<std::filesystem::path> IndexAnswerFiles(
    const std::filesystem::path& folder, std::string_view serverAddress);

// The server's cached index answer: the first of its files, parsed. Creates the folder when it
// is missing. A file that can't be read or parsed is deleted and counts as no answer, so a
// damaged file never keeps the server from being asked. Never fails.
std::optional<platform::XmlDocument> ReadCachedIndexAnswer(
    const std::filesystem::path& folder, std::string_view serverAddress);

// Replaces the cached index answers of every server with this one: the text goes to its own
// file first (atomically), and only then are the other index answer files deleted, so a failed
// write keeps the older answer. Returns false, having written and deleted nothing, when the
// stamp gives no usable file name. Fails with Io when the folder or the file can't be written.
bool WriteIndexAnswer(const std::filesystem::path& folder, std::string_view serverAddress,
    std::string_view stamp, std::string_view text);
