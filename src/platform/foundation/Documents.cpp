#include "platform/foundation/Documents.h"

#include "platform/foundation/Failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    std::filesystem::path HomeFolder()
    {
        if (const char* home = std::getenv("HOME"); home && *home)
            return home;
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
            return entry->pw_dir;
        throw Failure(FailureKind::Io, "no home folder for the documents folder");
    }

    std::filesystem::path ChooseFolder()
    {
        if (const char* home = std::getenv("CALYXO_HOME"); home && *home)
            return home;
        // A relative XDG_DATA_HOME is invalid and ignored, as that convention asks.
        if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
            return std::filesystem::path(data) / "calyxo";
        return HomeFolder() / ".local" / "share" / "calyxo";
    }

    void MakeFolders(const std::filesystem::path& folder)
    {
        std::filesystem::path partial;
        for (const auto& piece : folder) {
            partial /= piece;
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                throw Failure(FailureKind::Io, "the documents folder can't be created");
        }
        struct stat info { };
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw Failure(FailureKind::Io, "the documents folder is not a folder");
    }

} // namespace

std::filesystem::path DocumentsFolder()
{
    // Made once per place: rows ask for it as they are drawn. The place is chosen on every call,
    // so a changed environment still gets its own folder.
    // Never destroyed: a stream worker, which outlives static destruction at exit, may still ask.
    static std::mutex& mutex = *new std::mutex();
    static std::filesystem::path& made = *new std::filesystem::path(); // guarded by mutex
    auto folder = std::filesystem::absolute(ChooseFolder()).lexically_normal();
    {
        std::lock_guard lock(mutex);
        if (folder == made)
            return folder;
    }
    MakeFolders(folder);
    std::lock_guard lock(mutex);
    made = folder;
    return folder;
}

bool HoldLockForProcess(const std::filesystem::path& file)
{
    // The descriptor stays open on purpose: the lock ends with the process, however it ends.
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw Failure(
            FailureKind::Io, "cannot open " + file.string() + ": " + std::strerror(errno));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return true;
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK)
        return false;
    throw Failure(FailureKind::Io, "cannot lock " + file.string() + ": " + std::strerror(error));
}

} // namespace platform
