/*
 * Answers whether a folder directly holds a non-folder entry, from per-path name sets kept in one
 * process-wide index under a single mutex. The first question opens an inotify instance. Each
 * question then drains the pending notices, which patch the cached names or mark folders stale,
 * and lists a folder again only when it is not current. Watch numbers map back to their folder
 * through byWatch. When inotify can't be opened, or a folder can't be watched or listed, a direct
 * status call gives the answer.
 */
#include "platform/foundation/FolderNames.h"

#include <map>
#include <mutex>
#include <string>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

    constexpr std::uint32_t Watched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
        | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

    struct Folder {
        int watch = -1;
        bool current = false; // names matches the folder
        std::unordered_set<std::string> names;
    };

    struct Index {
        std::mutex mutex;
        int notices = -2; // -2: not opened yet; -1: none to be had
        // Folder pointers in byWatch stay valid because std::map never moves its elements when
        // others are inserted; no entry is ever erased, so a path asked for once keeps its slot.
        std::map<std::filesystem::path, Folder> folders;
        std::unordered_map<int, Folder*> byWatch;
    };

    // Never destroyed: workers may ask while the program ends.
    Index& TheIndex()
    {
        static Index* index = new Index();
        return *index;
    }

    void Forget(Index& index, Folder& folder)
    {
        index.byWatch.erase(folder.watch);
        folder.watch = -1;
        folder.current = false;
    }

    void ReadNotices(Index& index)
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t length = ::read(index.notices, buffer, sizeof buffer);
            if (length <= 0)
                return; // nothing more waiting
            for (ssize_t at = 0; at < length;) {
                const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each record is the fixed header followed by len bytes holding the name and its
                // padding, so this steps to the next record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
                // Lost notices mean no cached listing can be relied on, so every folder is listed
                // again at its next question.
                if (notice->mask & IN_Q_OVERFLOW) {
                    for (auto& entry : index.folders)
                        entry.second.current = false;
                    continue;
                }
                auto found = index.byWatch.find(notice->wd);
                if (found == index.byWatch.end())
                    continue;
                Folder& folder = *found->second;
                if (notice->mask & IN_MOVE_SELF) {
                    // The watch would follow the folder to its new place.
                    ::inotify_rm_watch(index.notices, folder.watch);
                    Forget(index, folder);
                } else if (notice->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                    Forget(index, folder);
                } else if (notice->len > 0 && !(notice->mask & IN_ISDIR)) {
                    if (notice->mask & (IN_CREATE | IN_MOVED_TO))
                        folder.names.emplace(notice->name);
                    else
                        folder.names.erase(notice->name);
                }
            }
        }
    }

    // Watches first and lists then, so nothing that changes between the two is missed; notices
    // about what the listing already holds change nothing.
    bool List(Index& index, const std::filesystem::path& path, Folder& folder)
    {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (folder.watch < 0) {
            int watch = ::inotify_add_watch(index.notices, path.c_str(), Watched);
            // The kernel gives one folder reached by two paths, such as "a/b" and a symlink to it,
            // the same watch number; while the first path holds it, the second falls back to the
            // file system.
            if (watch < 0 || index.byWatch.contains(watch))
                return false; // no watch, or one folder under two names
            folder.watch = watch;
            index.byWatch[watch] = &folder;
        }
        folder.names.clear();
        std::filesystem::directory_iterator it(path, error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            // An entry whose type can't be read counts as a file.
            if (!it->is_directory(typeError))
                folder.names.insert(it->path().filename().string());
        }
        // A listing cut short by an error leaves the folder stale but its watch in place, so the
        // next question lists it again.
        folder.current = !error;
        return folder.current;
    }

    bool AskTheFileSystem(const std::filesystem::path& folder, std::string_view name)
    {
        std::error_code error;
        auto status = std::filesystem::status(folder / name, error);
        return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
    }

} // namespace

bool FolderHoldsFile(const std::filesystem::path& folder, std::string_view name)
{
    Index& index = TheIndex();
    std::lock_guard lock(index.mutex);
    // The instance is opened once; if that fails, notices stays negative and every later question
    // goes to the file system.
    if (index.notices == -2)
        index.notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (index.notices < 0)
        return AskTheFileSystem(folder, name);
    ReadNotices(index);
    Folder& known = index.folders[folder];
    if (!known.current && !List(index, folder, known))
        return AskTheFileSystem(folder, name);
    return known.names.contains(std::string(name));
}

} // namespace platform
