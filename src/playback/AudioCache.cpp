#include "playback/AudioCache.h"

#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "core/SettingsConversions.h"
#include "platform/foundation/Documents.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct CacheEntry {
    CacheFileTime key;
    fs::path path;
    std::int64_t size;
};

fs::file_time_type ModificationTime(const struct stat& info)
{
    using namespace std::chrono;
    return file_clock::from_sys(
        sys_time<nanoseconds>(seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)));
}

// Calls `each(name, info)` for the regular files directly in the folder, from one listing and
// one stat per file; symbolic links and folders are not cache files. Nothing when it is missing.
template <typename Each> void ForEachRegularFile(const fs::path& folder, Each&& each)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    int at = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        // The listing's own type spares the stat of what can't be a cache file.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat info { };
        if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue; // gone since the listing, or no regular file
        each(entry->d_name, info);
    }
    ::closedir(listing);
}

std::vector<CacheEntry> ListCacheFiles(const fs::path& folder)
{
    std::vector<CacheEntry> files;
    ForEachRegularFile(folder, [&](const char* name, const struct stat& info) {
        files.push_back({ { ModificationTime(info), name }, folder / name,
            static_cast<std::int64_t>(info.st_size) });
    });
    return files;
}

// The names of the regular files in a folder, from one listing without a stat per file.
std::unordered_set<std::string> RegularFileNames(const fs::path& folder)
{
    std::unordered_set<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return names;
    int at = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info { };
        if (entry->d_type == DT_REG
            || (entry->d_type == DT_UNKNOWN
                && ::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(info.st_mode)))
            names.emplace(entry->d_name);
    }
    ::closedir(listing);
    return names;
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
        return std::find(kept.begin(), kept.end(), file.key.name) != kept.end();
    };
    std::optional<std::unordered_set<std::string>> covers;
    std::int64_t folderSize = 0;
    std::int64_t evictable = 0;
    {
        std::lock_guard lock(inUseMutex);
        for (const auto& file : files) {
            folderSize += file.size;
            if (!isKept(file) && (inUse.empty() || !inUse.contains(file.path.lexically_normal())))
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
            if (!inUse.empty() && inUse.contains(file.path.lexically_normal()))
                continue;
            removed = remove(file.path);
        }
        if (removed) {
            folderSize -= file.size;
            room.evicted.push_back(file.path);
        } else {
            folderSize = GetDirectorySize(audioFolder);
        }
        // The cover goes with its track even when the track was already gone. The cover folder
        // is listed once, at the first eviction.
        if (!covers)
            covers = RegularFileNames(CoverFileFor(file.path).parent_path());
        if (auto cover = covers->find(file.key.name); cover != covers->end()) {
            remove(CoverFileFor(file.path));
            covers->erase(cover);
        }
    }
    room.made = limit - folderSize >= bytesNeeded;
    return room;
}
