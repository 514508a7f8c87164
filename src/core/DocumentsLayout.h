#pragma once

#include <string_view>

// Names of the state files and cache folders, all directly in the documents folder
// (platform::DocumentsFolder()). Folders are made by the first operation that needs one.
inline constexpr std::string_view SettingsFile = "settings.xml";
inline constexpr std::string_view QueueFile = "queue.xml";
inline constexpr std::string_view TrustedCertificatesFile = "trusted-certificates.xml";
inline constexpr std::string_view FavoritesFolder
    = "favorites"; // one file per favourite, named by id
inline constexpr std::string_view AnswerCacheFolder = "answer-cache";
inline constexpr std::string_view AudioCacheFolder = "audio-cache";
inline constexpr std::string_view CoverCacheFolder = "cover-cache";
// Locked by the running program for its whole life: one folder, one program at a time.
inline constexpr std::string_view InUseLockFile = ".in-use";
