/*
 * Tests WriteFileAtomically and ReplaceFileIfChanged in a per-process temporary folder. They check
 * that contents are written byte for byte, including NULs and empty text. A failing write must
 * raise an Io Failure, keep the previous file and leave no temporary file behind; a full disk is
 * imitated with the file size resource limit. ReplaceFileIfChanged must keep the same file (same
 * inode) when its contents already match, and otherwise leave a new file with mode 0600.
 */
#include "platform/xml/AtomicFile.h"
#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::Failure;
using platform::FailureKind;
using platform::WriteFileAtomically;

namespace {

class AtomicFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart, and leftovers of an earlier run are
        // removed first.
        folder = std::filesystem::path(testing::TempDir())
            / ("calyxo-atomic-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Returns nullopt when the file cannot be opened, so a missing file differs from an empty one.
    std::optional<std::string> Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        // The extra parentheses stop the first argument being parsed as a function declaration.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Counts entries directly in the folder; a leftover temporary file shows up as one more.
    size_t FilesInFolder()
    {
        return static_cast<size_t>(std::distance(
            std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder;
};

// Makes every write past `bytes` fail with EFBIG, as a full disk would, for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default exceeding the limit raises SIGXFSZ and ends the process; ignoring it makes
        // the write fail with EFBIG instead.
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered; the hard limit is left alone so the old limit can be
        // restored.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Restores in reverse order: the limit first, then the signal handler.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
    }

private:
    rlimit previous {};
    void (*previousSignal)(int) = nullptr;
};

} // namespace

TEST_F(AtomicFile, WritesANewFileAndReplacesAnOldOne)
{
    auto path = folder / "state.xml";
    WriteFileAtomically(path, "first");
    EXPECT_EQ(Read(path), "first");
    // The length of 17 keeps the embedded NUL and the text after it.
    WriteFileAtomically(path, std::string("second\0with a NUL", 17));
    EXPECT_EQ(Read(path), std::string("second\0with a NUL", 17));
    WriteFileAtomically(path, "");
    // An empty write leaves an existing empty file, read as "" and not as nullopt.
    EXPECT_EQ(Read(path), "");
    // The folder must end with just the target file, not a temporary one.
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFile, AWriteThatFailsMidwayLeavesThePreviousStateAndNoTemporaryFile)
{
    // 256 KiB against a 64 KiB limit, so the write fails partway.
    const std::string big(256 * 1024, 'x');
    for (bool hadFile : { true, false }) {
        SCOPED_TRACE(hadFile ? "with a previous file" : "without a previous file");
        auto path = folder / "queue.xml";
        std::filesystem::remove(path);
        if (hadFile)
            WriteFileAtomically(path, "<old/>");
        try {
            // Scoped to the try, so the limit is lifted before the checks below.
            FileSizeLimit limit(64 * 1024);
            WriteFileAtomically(path, big);
            ADD_FAILURE() << "the write went through";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::Io);
        }
        EXPECT_EQ(Read(path), hadFile ? std::optional<std::string>("<old/>") : std::nullopt);
        // Without a previous file nothing may remain at all.
        EXPECT_EQ(FilesInFolder(), hadFile ? 1u : 0u);
    }
}

TEST_F(AtomicFile, FailsWithIoWhenTheFileCannotBeReplaced)
{
    // A missing folder, and a path that names a folder that holds a file.
    std::filesystem::create_directories(folder / "taken");
    // "taken" is a non-empty folder, which a file cannot replace.
    std::ofstream(folder / "taken" / "inside") << "keep";
    for (auto path : { folder / "missing" / "state.xml", folder / "taken" }) {
        SCOPED_TRACE(path.string());
        try {
            WriteFileAtomically(path, "new");
            ADD_FAILURE() << "the write went through";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::Io);
        }
    }
    EXPECT_EQ(Read(folder / "taken" / "inside"), "keep");
    // The missing folder was not created, so "taken" is the only entry.
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A file already holding what would be written stays the same file; any difference, or a file
// that is not as a new one would be, is replaced whole.
TEST_F(AtomicFile, AFileHoldingTheSameTextIsLeftAsItIs)
{
    struct Case {
        const char* what;
        std::optional<std::string> old;
        unsigned oldMode;
        std::vector<std::string> pieces;
        bool keptSameFile;
    };
    const std::string big(200 * 1024, 'q');
    const std::vector<Case> cases = {
        { "the same text in pieces", "<a>one</a><b/>", 0600, { "<a>", "one</a>", "<b/>" }, true },
        { "the same long text", big + "end", 0600, { big, "end" }, true },
        { "a difference in the last piece", big + "end", 0600, { big, "END" }, false },
        { "a difference in the first piece", big + "end", 0600, { "x", big.substr(1), "end" },
            false },
        { "the new text shorter", "<a>one</a><b/>", 0600, { "<a>one</a>" }, false },
        { "the new text longer", "<a>one</a>", 0600, { "<a>one</a>", "<b/>" }, false },
        { "the same text readable by others", "<a/>", 0644, { "<a/>" }, false },
        { "no file yet", std::nullopt, 0, { "<a/>" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = folder / "queue.xml";
        std::filesystem::remove(path);
        // Stays 0 when no old file exists.
        ino_t before = 0;
        if (c.old) {
            std::ofstream(path, std::ios::binary) << *c.old;
            // Sets the mode after writing, since the stream creates the file with default
            // permissions.
            std::filesystem::permissions(path, std::filesystem::perms(c.oldMode));
            struct stat info { };
            ::stat(path.c_str(), &info);
            before = info.st_ino;
        }
        // The callback hands pieces to write one at a time; the result must equal their
        // concatenation.
        platform::ReplaceFileIfChanged(path, [&](const platform::FilePieces& write) {
            for (const auto& piece : c.pieces)
                write(piece);
        });
        std::string expected;
        for (const auto& piece : c.pieces)
            expected += piece;
        EXPECT_EQ(Read(path), expected);
        struct stat info { };
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The same inode means the old file was left in place rather than replaced.
        EXPECT_EQ(info.st_ino == before, c.keptSameFile);
        // Every case ends with mode 0600, including the 0644 file, which is replaced even though
        // its text matches.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(FilesInFolder(), 1u);
    }
}
