/*
 * Tests that FolderHoldsFile answers from the folder's current contents, however the folder
 * changed after it was last listed. Each change case rebuilds the scratch folder with a single
 * file named old and asks once, so a listing exists. It then applies the change and checks names
 * that must and must not be found. Asking about a missing folder creates it and answers false.
 */
#include "platform/foundation/FolderNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FolderNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces XXXXXX in place, so the array must be writable; afterwards pattern
        // holds the path it made.
        char pattern[] = "/tmp/calyxo-names-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        // The cache folder is not created here; the missing-folder case depends on it not existing
        // yet.
        folder = scratch / "cache";
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Writes a one-byte file. The temporary stream closes at the end of the statement, before any
    // check runs.
    void Write(const std::string& name) { std::ofstream(folder / name) << "x"; }

    fs::path scratch, folder;
};

struct Change {
    const char* what;
    // Receives the cache folder's path and changes the folder or its contents.
    std::function<void(const fs::path& folder)> make;
    std::vector<std::string> held;
    std::vector<std::string> notHeld;
};

} // namespace

// Each change is made after the folder was first listed, and must be seen by the next answer.
TEST_F(FolderNamesTest, AnswersFollowChangesMadeAfterTheFirstListing)
{
    // A subfolder named sub must not count as held, since only files are asked about.
    const std::vector<Change> changes = {
        { "a file written", [](const fs::path& f) { std::ofstream(f / "new") << "x"; }, { "new" },
            {} },
        { "a download completed under its final name",
            [](const fs::path& f) {
                std::ofstream(f / "song.partial") << "x";
                fs::rename(f / "song.partial", f / "song");
            },
            { "song" }, { "song.partial" } },
        { "a file removed", [](const fs::path& f) { fs::remove(f / "old"); }, {}, { "old" } },
        { "a file moved away", [](const fs::path& f) { fs::rename(f / "old", f / ".." / "old"); },
            {}, { "old" } },
        { "a folder made", [](const fs::path& f) { fs::create_directory(f / "sub"); }, {},
            { "sub" } },
        { "the folder removed and made again with other files",
            [](const fs::path& f) {
                fs::remove_all(f);
                fs::create_directory(f);
                std::ofstream(f / "other") << "x";
            },
            { "other" }, { "old" } },
        { "the folder moved away and another put in its place",
            [](const fs::path& f) {
                // Afterwards old lives under moved, and the original path holds a new, empty
                // folder.
                fs::rename(f, f.parent_path() / "moved");
                fs::create_directory(f);
            },
            {}, { "old" } },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // Each case starts from a fresh tree, so no change from an earlier case carries over.
        fs::remove_all(scratch);
        fs::create_directories(folder);
        Write("old");
        // This first question lists the folder, so the change below always comes after a listing.
        ASSERT_TRUE(platform::FolderHoldsFile(folder, "old"));
        change.make(folder);
        for (const auto& name : change.held)
            EXPECT_TRUE(platform::FolderHoldsFile(folder, name)) << name;
        for (const auto& name : change.notHeld)
            EXPECT_FALSE(platform::FolderHoldsFile(folder, name)) << name;
    }
}

TEST_F(FolderNamesTest, AMissingFolderIsMadeAndHoldsNothing)
{
    // The folder does not exist yet; asking creates it and finds nothing in it.
    EXPECT_FALSE(platform::FolderHoldsFile(folder, "song"));
    EXPECT_TRUE(fs::is_directory(folder));
    Write("song");
    EXPECT_TRUE(platform::FolderHoldsFile(folder, "song"));
}
