/*
 * Writes a file through a temporary sibling made by mkostemp, which is filled, flushed, renamed
 * over the target, and followed by a flush of the folder. Replace serves both public writers; when
 * asked to keep an unchanged file, it reads the old file alongside the pieces produce hands over
 * and creates the temporary only at the first difference. Temporary names follow one pattern,
 * which IsTemporaryOf recognizes, so RemoveLeftoverTemporaryFiles can delete the ones a killed
 * write left behind. Failures are thrown as Io with the system's message for the errno value.
 */
#include "platform/xml/AtomicFile.h"

#include "platform/foundation/Failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
            // write may take fewer bytes than asked, so the loop drops what was written and tries
            // again with the rest.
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

    // For "data.xml" this gives ".data.xml.XXXXXX"; the leading dot hides the temporary from plain
    // listings.
    std::string TemporaryPattern(const std::string& name)
    {
        return "." + name + "." + std::string(TemporarySuffix);
    }

    bool IsTemporaryOf(std::string_view candidate, const std::string& name)
    {
        const std::string pattern = TemporaryPattern(name);
        // For "data.xml", ".data.xml.a1B2c3" passes: same length, same head and six letters or
        // digits; ".data.xml.a1-2c3" fails on the dash.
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
    // The whole contents go through as a single piece.
    WriteFileAtomically(path, [&](const FilePieces& write) { write(contents); });
}

namespace {

    // Reads exactly bytes.size() bytes at offset; false at the file's end or on a failure.
    bool ReadAt(int fd, std::string& into, std::size_t size, std::size_t offset)
    {
        into.resize(size);
        std::size_t got = 0;
        while (got < size) {
            ssize_t n = ::pread(fd, into.data() + got, size - got, off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += std::size_t(n);
        }
        return true;
    }

    // The file at path when it may be left as it is: a regular file of this user's, readable
    // and writable by its owner only, as a replacement would be. -1 otherwise.
    int OpenKeepable(const std::filesystem::path& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat info { };
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || (info.st_mode & 07777) != 0600) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void Replace(const std::filesystem::path& path,
        const std::function<void(const FilePieces& write)>& produce, bool keepSame)
    {
        std::filesystem::path folder = path.parent_path();
        if (folder.empty())
            folder = ".";
        std::string name = path.filename().string();
        if (name.empty() || name == "." || name == "..")
            throw Failure(FailureKind::Io, "cannot write: no file name");

        // While the pieces match the old file, nothing is written; from the first difference on
        // they go to the replacement, after the old file's matching start.
        int old = keepSame ? OpenKeepable(path) : -1;
        std::size_t matched = 0;
        std::string scratch;
        std::string temporary; // empty until made
        int fd = -1;
        auto start = [&] {
            // Same folder, so the rename stays on one file system and is atomic.
            std::string pattern = (folder / TemporaryPattern(name)).string();
            // mkostemp overwrites the six X's in place and creates the file readable and writable
            // by its owner only.
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd < 0)
                Fail("cannot create a file in " + folder.filename().string(), errno);
            temporary = std::move(pattern);
            // Copies the old file's matching start in pieces of at most 1 MiB, so scratch never
            // grows to the whole prefix.
            for (std::size_t at = 0; at < matched;) {
                std::size_t piece = std::min<std::size_t>(matched - at, 1 << 20);
                if (!ReadAt(old, scratch, piece, at))
                    Fail("cannot read " + name, errno ? errno : EIO);
                WriteAll(fd, scratch, name);
                at += piece;
            }
            if (old >= 0)
                ::close(old);
            // With old at -1, every later piece goes straight to fd; each call site needs old in
            // the opposite state, so start runs at most once.
            old = -1;
        };

        try {
            // Without an old file to compare, the temporary exists before produce runs, and every
            // piece is written as it comes.
            if (old < 0)
                start();
            produce([&](std::string_view piece) {
                if (old >= 0) {
                    // With an old "abcdef" and pieces "abc", "xyz": "abc" matches and matched
                    // becomes 3; "xyz" differs, so start copies "abc" and "xyz" follows it.
                    if (ReadAt(old, scratch, piece.size(), matched) && scratch == piece) {
                        matched += piece.size();
                        return;
                    }
                    start();
                }
                WriteAll(fd, piece, name);
            });
            if (old >= 0) {
                char more;
                // Pieces that matched "abcdef" up to its end leave nothing to read at offset 6; a
                // further byte, or a failed read, means the file differs and is replaced.
                if (::pread(old, &more, 1, off_t(matched)) == 0) {
                    ::close(old);
                    return; // the file already holds exactly this
                }
                start();
            }
            if (::fsync(fd) != 0)
                Fail("cannot flush " + name, errno);
            int closed = ::close(fd);
            // Cleared before the check, so the catch below does not close fd a second time.
            fd = -1;
            if (closed != 0)
                Fail("cannot close " + name, errno);
            if (::rename(temporary.c_str(), path.c_str()) != 0)
                Fail("cannot replace " + name, errno);
        } catch (...) {
            // Nothing is renamed yet, so the target is untouched; only the temporary, if mkostemp
            // made one, is deleted.
            if (old >= 0)
                ::close(old);
            if (fd >= 0)
                ::close(fd);
            if (!temporary.empty())
                ::unlink(temporary.c_str());
            throw;
        }

        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            Fail("cannot open folder of " + name, errno);
        int synced = ::fsync(dir);
        // errno is saved before close, which could change it.
        int error = errno;
        ::close(dir);
        if (synced != 0)
            Fail("cannot flush folder of " + name, error);
    }

} // namespace

void WriteFileAtomically(
    const std::filesystem::path& path, const std::function<void(const FilePieces& write)>& produce)
{
    Replace(path, produce, false);
}

void ReplaceFileIfChanged(
    const std::filesystem::path& path, const std::function<void(const FilePieces& write)>& produce)
{
    Replace(path, produce, true);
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
    // increment clears error on success, so a failed removal below is dropped silently and the
    // scan goes on.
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
