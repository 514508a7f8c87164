#include "playback/AudioCache.h"

#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "core/SettingsConversions.h"
#include "platform/foundation/Documents.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct CacheEntry {
    CacheFileTime key;
    fs::path path;
    std::int64_t size;
};

// The regular files directly in the folder; symbolic links and folders are not cache files.
std::vector<CacheEntry> ListCacheFiles(const fs::path& folder)
{
    std::vector<CacheEntry> files;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError)) || entryError)
            continue;
        auto size = it->file_size(entryError);
        if (entryError)
            continue; // gone since the listing
        files.push_back(
            { GetCacheFileTime(it->path()), it->path(), static_cast<std::int64_t>(size) });
    }
    return files;
}

// The files marked in use, by their normal path; a file may be marked more than once. Never
// destroyed: a stream worker, which outlives static destruction at exit, may still unmark its file.
std::mutex inUseMutex;
std::multiset<fs::path>& inUse = *new std::multiset<fs::path>(); // guarded by inUseMutex

std::int64_t LimitBytes(std::int64_t cacheLimitGb)
{
    return std::min(cacheLimitGb, MaxCacheLimitGb) * CacheLimitUnitBytes;
}

} // namespace

fs::path AudioCacheFolderPath() { return platform::DocumentsFolder() / AudioCacheFolder; }

std::optional<fs::path> AudioCacheFile(const fs::path& folder, std::string_view id)
{
    return FileInFolder(folder, id);
}

std::optional<fs::path> PartialCacheFile(const fs::path& folder, std::string_view id)
{
    if (!IsFileName(id))
        return std::nullopt;
    return FileInFolder(folder, std::string(id) + std::string(PartialFileSuffix));
}

fs::path CoverFileFor(const fs::path& audioFile)
{
    return audioFile.parent_path().parent_path() / CoverCacheFolder / audioFile.filename();
}

std::int64_t GetDirectorySize(const fs::path& folder)
{
    std::int64_t total = 0;
    for (const auto& file : ListCacheFiles(folder))
        total += file.size;
    return total;
}

CacheFileTime GetCacheFileTime(const fs::path& file)
{
    std::error_code error;
    auto time = fs::last_write_time(file, error);
    if (error)
        time = fs::file_time_type::min();
    return { time, file.filename().string() };
}

bool RemoveFileIfPresent(const fs::path& file)
{
    std::error_code error;
    return fs::remove(file, error) && !error;
}

CacheFileInUse::CacheFileInUse(fs::path file)
    : file(file.lexically_normal())
{
    std::lock_guard lock(inUseMutex);
    inUse.insert(this->file);
}

CacheFileInUse::~CacheFileInUse()
{
    std::lock_guard lock(inUseMutex);
    inUse.erase(inUse.find(file));
}

CacheRoom MakeCacheRoom(const fs::path& audioFolder, std::int64_t cacheLimitGb,
    std::int64_t bytesNeeded, const KeptCacheFiles& kept, const RemoveCacheFile& remove)
{
    CacheRoom room;
    if (cacheLimitGb <= 0)
        return room;
    const std::int64_t limit = LimitBytes(cacheLimitGb);
    auto files = ListCacheFiles(audioFolder);
    std::sort(files.begin(), files.end(),
        [](const CacheEntry& a, const CacheEntry& b) { return a.key < b.key; });

    auto isKept = [&](const CacheEntry& file) {
        return std::find(kept.begin(), kept.end(), file.path.filename().string()) != kept.end();
    };
    std::int64_t folderSize = 0;
    std::int64_t evictable = 0;
    {
        std::lock_guard lock(inUseMutex);
        for (const auto& file : files) {
            folderSize += file.size;
            if (!isKept(file) && !inUse.contains(file.path.lexically_normal()))
                evictable += file.size;
        }
    }
    // Room that evicting everything allowed could not make is not worth a single file.
    if (limit - folderSize < bytesNeeded && limit - (folderSize - evictable) < bytesNeeded)
        return room;
    for (const auto& file : files) {
        if (limit - folderSize >= bytesNeeded)
            break;
        if (isKept(file))
            continue;
        bool removed = false;
        {
            // Held across the check and the deletion, so a file opened meanwhile stays.
            std::lock_guard lock(inUseMutex);
            if (inUse.contains(file.path.lexically_normal()))
                continue;
            removed = remove(file.path);
        }
        if (removed) {
            folderSize -= file.size;
            room.evicted.push_back(file.path);
        } else {
            folderSize = GetDirectorySize(audioFolder);
        }
        // The cover goes with its track even when the track was already gone.
        auto cover = CoverFileFor(file.path);
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(cover, error)))
            remove(cover);
    }
    room.made = limit - folderSize >= bytesNeeded;
    return room;
}
