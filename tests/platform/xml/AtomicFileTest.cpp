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
#include <unistd.h>

using platform::Failure;
using platform::FailureKind;
using platform::WriteFileAtomically;

namespace {

class AtomicFile : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(testing::TempDir())
            / ("calyxo-atomic-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::optional<std::string> Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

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
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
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
    WriteFileAtomically(path, std::string("second\0with a NUL", 17));
    EXPECT_EQ(Read(path), std::string("second\0with a NUL", 17));
    WriteFileAtomically(path, "");
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFile, AWriteThatFailsMidwayLeavesThePreviousStateAndNoTemporaryFile)
{
    const std::string big(256 * 1024, 'x');
    for (bool hadFile : { true, false }) {
        SCOPED_TRACE(hadFile ? "with a previous file" : "without a previous file");
        auto path = folder / "queue.xml";
        std::filesystem::remove(path);
        if (hadFile)
            WriteFileAtomically(path, "<old/>");
        try {
            FileSizeLimit limit(64 * 1024);
            WriteFileAtomically(path, big);
            ADD_FAILURE() << "the write went through";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::Io);
        }
        EXPECT_EQ(Read(path), hadFile ? std::optional<std::string>("<old/>") : std::nullopt);
        EXPECT_EQ(FilesInFolder(), hadFile ? 1u : 0u);
    }
}

TEST_F(AtomicFile, FailsWithIoWhenTheFileCannotBeReplaced)
{
    // A missing folder, and a path that names a folder that holds a file.
    std::filesystem::create_directories(folder / "taken");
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
    EXPECT_EQ(FilesInFolder(), 1u);
}
