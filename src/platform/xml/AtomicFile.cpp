#include "platform/xml/AtomicFile.h"

#include "platform/foundation/Failure.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

    [[noreturn]] void Fail(const std::string& what, int error)
    {
        throw Failure(FailureKind::Io,
            what + ": " + std::error_code(error, std::generic_category()).message());
    }

    void WriteAll(int fd, std::string_view bytes, const std::string& name)
    {
        while (!bytes.empty()) {
            ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                Fail("cannot write " + name, errno);
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }

    // The name mkostemp fills in: "." + the file's name + "." + six letters or digits.
    constexpr std::string_view TemporarySuffix = "XXXXXX";

    std::string TemporaryPattern(const std::string& name)
    {
        return "." + name + "." + std::string(TemporarySuffix);
    }

    bool IsTemporaryOf(std::string_view candidate, const std::string& name)
    {
        const std::string pattern = TemporaryPattern(name);
        if (candidate.size() != pattern.size())
            return false;
        std::string_view head
            = std::string_view(pattern).substr(0, pattern.size() - TemporarySuffix.size());
        if (candidate.substr(0, head.size()) != head)
            return false;
        for (char c : candidate.substr(head.size())) {
            bool letterOrDigit
                = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!letterOrDigit)
                return false;
        }
        return true;
    }

} // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents)
{
    WriteFileAtomically(path, [&](const FilePieces& write) { write(contents); });
}

void WriteFileAtomically(
    const std::filesystem::path& path, const std::function<void(const FilePieces& write)>& produce)
{
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..")
        throw Failure(FailureKind::Io, "cannot write: no file name");

    // Same folder, so the rename stays on one file system and is atomic.
    std::string temporary = (folder / TemporaryPattern(name)).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        Fail("cannot create a file in " + folder.filename().string(), errno);

    try {
        produce([&](std::string_view piece) { WriteAll(fd, piece, name); });
        if (::fsync(fd) != 0)
            Fail("cannot flush " + name, errno);
        int closed = ::close(fd);
        fd = -1;
        if (closed != 0)
            Fail("cannot close " + name, errno);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            Fail("cannot replace " + name, errno);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }

    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        Fail("cannot open folder of " + name, errno);
    int synced = ::fsync(dir);
    int error = errno;
    ::close(dir);
    if (synced != 0)
        Fail("cannot flush folder of " + name, error);
}

void RemoveLeftoverTemporaryFiles(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = path.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        throw Failure(FailureKind::Io, "cannot read folder of " + name + ": " + error.message());
    for (std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error)
            throw Failure(
                FailureKind::Io, "cannot read folder of " + name + ": " + error.message());
        if (entries->is_regular_file(error)
            && IsTemporaryOf(entries->path().filename().native(), name))
            std::filesystem::remove(entries->path(), error);
    }
}

} // namespace platform
