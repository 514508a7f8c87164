#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The settings screen's texts and its cache usage line (the screen itself is AppDelegate's, in
// AppDelegateSettings.cpp).

inline constexpr std::string_view SettingsTitle = "Settings";
// Each follows the count of audio files; {0} is the size of the audio and cover caches together.
inline constexpr std::string_view CacheSizeFormatGb = " cached, {0} GB in all";
inline constexpr std::string_view CacheSizeFormatMb = " cached, {0} MB in all";
inline constexpr std::string_view CacheSizeFormatKb = " cached, {0} KB in all";

// The audio file count followed by the total size in the largest unit it exceeds (1,000,000,000
// bytes, 1,000,000 bytes, else 1000 bytes), rounded to one decimal with halves to the even
// neighbour, in its shortest form ("2.5", "1000", "0") with the locale's decimal point. Pure.
std::string CacheUsageText(std::int64_t audioFileCount, double totalBytes);
