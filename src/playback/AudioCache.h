#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The on-device audio cache: one file per track in the audio cache folder, named by the track's
// id, written under a partial name until the whole track arrived. Free functions without state,
// safe from any thread; two evictions may run at once, and a file already gone is skipped.

// Suffix of the file a download writes until it completes.
inline constexpr std::string_view PartialFileSuffix = ".partial";
// Wildcard naming every file of a cache folder.
inline constexpr std::string_view CacheFilePattern = "*";

// The audio cache folder in the documents folder (not created here).
std::filesystem::path AudioCacheFolderPath();

// The cache file of a track and its partial file, or nothing when the id may not name a file:
// such a track streams without a cache file.
std::optional<std::filesystem::path> AudioCacheFile(
    const std::filesystem::path& folder, std::string_view id);
std::optional<std::filesystem::path> PartialCacheFile(
    const std::filesystem::path& folder, std::string_view id);

// The cover file that goes with an audio cache file: the same name in the cover cache folder
// beside the audio cache folder.
std::filesystem::path CoverFileFor(const std::filesystem::path& audioFile);

// Sum of the lengths of the regular files directly in the folder; 0 when it is missing.
std::int64_t GetDirectorySize(const std::filesystem::path& folder);

// The eviction order of a cache file: its modification time (a completed cache file is never
// rewritten, so this is when it arrived), ties broken by name so the order is total.
struct CacheFileTime {
    std::filesystem::file_time_type time;
    std::string name;

    auto operator<=>(const CacheFileTime&) const = default;
};
CacheFileTime GetCacheFileTime(const std::filesystem::path& file);

// Deletes one file; true when this call removed it.
using RemoveCacheFile = std::function<bool(const std::filesystem::path&)>;
bool RemoveFileIfPresent(const std::filesystem::path& file);

// Marks a cache file as open for reading or being written for as long as the mark lives:
// eviction leaves such a file alone. Any thread.
class CacheFileInUse {
public:
    explicit CacheFileInUse(std::filesystem::path file);
    ~CacheFileInUse();
    CacheFileInUse(const CacheFileInUse&) = delete;
    CacheFileInUse& operator=(const CacheFileInUse&) = delete;

private:
    std::filesystem::path file;
};

// Names of files in the audio cache folder that eviction leaves alone besides those in use: the
// files of the tracks being played and fetched ahead.
using KeptCacheFiles = std::vector<std::string>;

struct CacheRoom {
    bool made = false; // the bound leaves the bytes needed free
    std::vector<std::filesystem::path> evicted; // the audio files deleted, oldest first
};

// Evicts the oldest files of the audio cache folder (and their cover files) until the bound of
// `cacheLimitGb` units leaves `bytesNeeded` free: kept files and files in use stay. When even
// evicting every other file could not make the room (it is larger than the bound, or than what
// those files hold), nothing is deleted and the room is not made. A bound of 0 or less means
// caching is off: nothing is deleted and no room is made.
// The folder size is read once and reduced by each deleted file; when a deletion fails (the
// file was already gone or could not be removed) it is read again, since another eviction or a
// growing download may have changed it.
CacheRoom MakeCacheRoom(const std::filesystem::path& audioFolder, std::int64_t cacheLimitGb,
    std::int64_t bytesNeeded, const KeptCacheFiles& kept = {},
    const RemoveCacheFile& remove = RemoveFileIfPresent);
