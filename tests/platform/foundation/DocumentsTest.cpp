/*
 * Tests where DocumentsFolder puts its folder. CALYXO_HOME wins, then an absolute XDG_DATA_HOME,
 * then HOME/.local/share. Missing folders are made with mode 0700, existing folders keep their
 * mode, and a file at the path throws Failure. The fixture clears both variables and works in a
 * temporary folder. A last case checks that OutputVolume clamps its value and notifies its
 * handlers.
 */
#include "platform/foundation/Documents.h"
#include "fixtures/TemporaryFolder.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/OutputVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DocumentsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared so the machine's own settings cannot choose the folder; HOME is left as it is.
        unsetenv("CALYXO_HOME");
        unsetenv("XDG_DATA_HOME");
    }

    static unsigned Mode(const fs::path& p)
    {
        struct stat info { };
        EXPECT_EQ(::stat(p.c_str(), &info), 0);
        // Keeps only the permission bits, so the result can be compared with 0700 without the
        // file-type bits.
        return info.st_mode & 0777;
    }

    fixtures::TemporaryFolder folder { "calyxo-docs" };
    fs::path scratch = folder.Path();
};

} // namespace

TEST_F(DocumentsFolderTest, MadeOnDemandForTheUserOnly)
{
    setenv("CALYXO_HOME", (scratch / "a" / "b").c_str(), 1);
    auto folder = platform::DocumentsFolder();
    EXPECT_EQ(folder, scratch / "a" / "b");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Mode(folder), 0700u);
    // Every folder made along the way gets 0700, not only the last one.
    EXPECT_EQ(Mode(scratch / "a"), 0700u);
}

TEST_F(DocumentsFolderTest, ExistingFolderKeepsItsPermissions)
{
    fs::create_directory(scratch / "shared");
    ::chmod((scratch / "shared").c_str(), 0755);
    setenv("CALYXO_HOME", (scratch / "shared").c_str(), 1);
    platform::DocumentsFolder();
    EXPECT_EQ(Mode(scratch / "shared"), 0755u);
}

TEST_F(DocumentsFolderTest, FallsBackToTheDataHomeThenTheHomeFolder)
{
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    EXPECT_EQ(platform::DocumentsFolder(), scratch / "data" / "calyxo");
    // A relative XDG_DATA_HOME is not used, so the answer falls back to HOME/.local/share/calyxo.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", scratch.c_str(), 1);
    EXPECT_EQ(platform::DocumentsFolder(), scratch / ".local" / "share" / "calyxo");
}

TEST_F(DocumentsFolderTest, AFileInTheWayIsAFailure)
{
    std::FILE* f = std::fopen((scratch / "file").c_str(), "w");
    std::fclose(f);
    setenv("CALYXO_HOME", (scratch / "file").c_str(), 1);
    EXPECT_THROW(platform::DocumentsFolder(), platform::Failure);
}

TEST(OutputVolume, ClampsAndTellsHandlersOnlyOfRealChanges)
{
    std::vector<float> heard;
    auto id = platform::OutputVolume::AddChangeHandler([&](float v) { heard.push_back(v); });
    platform::OutputVolume::Set(0.5f);
    // Setting the value it already has is not a change, so no handler is called.
    platform::OutputVolume::Set(0.5f);
    // 7 is clamped to 1 and -1 to 0. After NaN the volume is still 0, the value it already had, so
    // only three values are heard.
    platform::OutputVolume::Set(7.0f);
    platform::OutputVolume::Set(-1.0f);
    platform::OutputVolume::Set(std::nanf(""));
    EXPECT_EQ(heard, (std::vector<float> { 0.5f, 1.0f, 0.0f }));
    EXPECT_EQ(platform::OutputVolume::Get(), 0.0f);
    platform::OutputVolume::RemoveChangeHandler(id);
    // Once the handler is removed, later changes no longer reach it.
    platform::OutputVolume::Set(0.25f);
    EXPECT_EQ(heard.size(), 3u);
}
