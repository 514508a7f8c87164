/*
 * Tests the audio cache eviction: a fixture builds a documents folder holding an audio and a cover
 * cache folder, writes sparse files with chosen sizes and back-dated write times, and compares
 * what MakeCacheRoom reports and leaves behind. One table of eviction cases runs against
 * MakeCacheRoom and also against a local reference that measures the folder again before every
 * deletion, and both must decide the same. Further tests cover kept and open files, matching
 * covers, what GetDirectorySize counts, name ordering on equal times, and which ids AudioCacheFile
 * and PartialCacheFile accept.
 */
#include "playback/AudioCache.h"

#include "core/DocumentsLayout.h"
#include "fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Decimal megabytes, matching the limitGb * 1'000'000'000 scale in the reference eviction, so a 1
// GB limit is exactly 1000 * MB.
constexpr std::int64_t MB = 1'000'000;

struct CacheFile {
    std::string name;
    std::int64_t size; // sparse, so large sizes cost nothing
    // Subtracted from Base, so a larger age means an older file that is evicted sooner.
    int ageSeconds; // how long ago it arrived
};

// A documents folder with an audio and a cover cache folder, removed afterwards.
class CacheFolders : public testing::Test {
protected:
    // Runs before each test and creates both cache folders inside the temporary documents folder,
    // so every test starts with them empty.
    void SetUp() override
    {
        documents = folder.Path();
        audio = documents / AudioCacheFolder;
        covers = documents / CoverCacheFolder;
        fs::create_directories(audio);
        fs::create_directories(covers);
    }
    static void Write(const fs::path& file, std::int64_t size, int ageSeconds = 0)
    {
        // The temporary stream is closed at the end of this statement, so the file exists on disk
        // before resize_file extends it to the wanted size.
        std::ofstream(file, std::ios::binary).put('x');
        fs::resize_file(file, static_cast<std::uintmax_t>(size));
        // Times are set relative to the shared Base, so ageSeconds 30 is exactly ten seconds older
        // than ageSeconds 20, and equal ages give equal times however long the writing takes.
        fs::last_write_time(file, Base - std::chrono::seconds(ageSeconds));
    }
    void Fill(const fs::path& folder, const std::vector<CacheFile>& files)
    {
        for (const auto& file : files)
            Write(folder / file.name, file.size, file.ageSeconds);
    }
    static std::vector<std::string> Names(const std::vector<fs::path>& paths)
    {
        std::vector<std::string> names;
        for (const auto& path : paths)
            names.push_back(path.filename().string());
        return names;
    }
    static std::set<std::string> Listing(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Taken once and shared by every test, which keeps equal ages exactly equal for the name
    // tie-break cases.
    static inline const fs::file_time_type Base = fs::file_time_type::clock::now();
    fixtures::TemporaryFolder folder { "calyxo-cache" };
    fs::path documents, audio, covers;
};

// The eviction as it reads the folder size again before every deletion: what the single read
// must decide the same as.
std::vector<fs::path> MakeCacheRoomRereading(const fs::path& audioFolder, std::int64_t limitGb,
    std::int64_t needed, const RemoveCacheFile& remove)
{
    // Holds only the files the remover reported as removed, in the order they were tried.
    std::vector<fs::path> deleted;
    // A limit of zero or below returns before the folder is even listed.
    if (limitGb <= 0)
        return deleted;
    std::vector<fs::path> files;
    // symlink_status keeps symlinks and subfolders out of the candidates, since neither is a
    // regular file by that test.
    for (const auto& entry : fs::directory_iterator(audioFolder))
        if (fs::is_regular_file(entry.symlink_status()))
            files.push_back(entry.path());
    // Oldest first; equal times fall back to the name, as FileTimeIsTheArrivalThenTheName checks.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return GetCacheFileTime(a) < GetCacheFileTime(b);
    });
    for (const auto& file : files) {
        // Free room is measured again each round; e.g. with a limit of 1 and two 490 MB files,
        // 1000 - 980 = 20 MB already meets a need of 20 MB, so nothing goes.
        if (limitGb * 1'000'000'000 - GetDirectorySize(audioFolder) >= needed)
            break;
        // A refused removal is not recorded, but the loop goes on to the next file, and the folder
        // size only drops if the file really left.
        if (remove(file))
            deleted.push_back(file);
        // The cover is removed even when the audio removal reported failure, and its result is
        // ignored.
        if (fs::exists(CoverFileFor(file)))
            remove(CoverFileFor(file));
    }
    return deleted;
}

struct EvictionCase {
    const char* what;
    std::vector<CacheFile> files;
    std::int64_t limitGb;
    std::int64_t needed;
    // Expected evicted names, in deletion order.
    std::vector<std::string> evicted;
};

// Worked example for "several until it fits": 990 MB used leaves 10 MB free; removing a, b and c
// frees 100 MB each, reaching 310 MB, the first value at or above the 300 MB needed, so d stays.
const std::vector<EvictionCase> EvictionCases = {
    { "room already there", { { "a", 400 * MB, 30 }, { "b", 400 * MB, 20 } }, 1, 20 * MB, {} },
    { "exactly the room needed", { { "a", 490 * MB, 30 }, { "b", 490 * MB, 20 } }, 1, 20 * MB, {} },
    { "oldest first until it fits",
        { { "new", 300 * MB, 10 }, { "old", 300 * MB, 30 }, { "mid", 395 * MB, 20 } }, 1, 20 * MB,
        { "old" } },
    { "several until it fits",
        { { "a", 100 * MB, 50 }, { "b", 100 * MB, 40 }, { "c", 100 * MB, 30 },
            { "d", 690 * MB, 20 } },
        1, 300 * MB, { "a", "b", "c" } },
    { "the second makes it fit",
        { { "a", 100 * MB, 50 }, { "b", 100 * MB, 40 }, { "c", 790 * MB, 10 } }, 1, 200 * MB,
        { "a", "b" } },
    { "same time goes by name", { { "y", 500 * MB, 10 }, { "x", 495 * MB, 10 } }, 1, 20 * MB,
        { "x" } },
    { "a partial file counts and goes like the others",
        { { "t.partial", 600 * MB, 40 }, { "u", 395 * MB, 10 } }, 1, 20 * MB, { "t.partial" } },
    { "never fits: everything goes", { { "a", 10 * MB, 20 }, { "b", 10 * MB, 10 } }, 1, 2000 * MB,
        { "a", "b" } },
    { "empty folder", {}, 1, 20 * MB, {} },
    { "bound of 0 deletes nothing", { { "a", 10 * MB, 20 } }, 0, 20 * MB, {} },
    { "negative bound deletes nothing", { { "a", 10 * MB, 20 } }, -3, 20 * MB, {} },
};

} // namespace

TEST_F(CacheFolders, EvictsOldestFirstUntilTheRoomFits)
{
    for (const auto& c : EvictionCases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(audio);
        fs::create_directories(audio);
        Fill(audio, c.files);
        auto before = Listing(audio);
        // Besides the evicted names, each case checks that exactly those names vanished from the
        // folder and that nothing else did.
        auto evicted = MakeCacheRoom(audio, c.limitGb, c.needed).evicted;
        EXPECT_EQ(Names(evicted), c.evicted);
        for (const auto& name : c.evicted)
            before.erase(name);
        EXPECT_EQ(Listing(audio), before);
    }
}

// Every eviction case runs with every remover on two identical folders, one for each function, and
// both the reported names and the remaining files must match.
TEST_F(CacheFolders, DecidesAsTheFormThatRereadsTheFolder)
{
    // Removers that succeed, fail on one file, or find the file already taken by another
    // eviction (gone, but not by this call).
    struct Remover {
        const char* what;
        RemoveCacheFile remove;
    };
    const std::vector<Remover> removers = {
        { "all succeed", RemoveFileIfPresent },
        { "one refuses",
            [](const fs::path& f) { return f.filename() != "b" && RemoveFileIfPresent(f); } },
        { "one taken by someone else",
            [](const fs::path& f) {
                // Removing first means "b" is really deleted even though false comes back, so the
                // freed space counts while the name is not reported.
                bool removed = RemoveFileIfPresent(f);
                return f.filename() != "b" && removed;
            } },
    };
    for (const auto& c : EvictionCases)
        for (const auto& remover : removers) {
            SCOPED_TRACE(std::string(c.what) + " / " + remover.what);
            // Clears both copies from the previous round; the fixture's own audio and cover
            // folders go too, and this test never uses them.
            fs::remove_all(documents);
            fs::path once = documents / "once" / AudioCacheFolder;
            fs::path reread = documents / "reread" / AudioCacheFolder;
            for (const auto& folder : { once, reread }) {
                fs::create_directories(folder);
                Fill(folder, c.files);
            }
            // The empty braces pass no kept files, so only the remover differs from the plain
            // call.
            EXPECT_EQ(Names(MakeCacheRoom(once, c.limitGb, c.needed, {}, remover.remove).evicted),
                Names(MakeCacheRoomRereading(reread, c.limitGb, c.needed, remover.remove)));
            EXPECT_EQ(Listing(once), Listing(reread));
        }
}

// The files of the players and those open stay, whatever their age; when only they could make
// the room, the room is not made.
TEST_F(CacheFolders, LeavesKeptFilesAndFilesInUseAlone)
{
    struct Case {
        const char* what;
        KeptCacheFiles kept;
        std::vector<std::string> inUse;
        std::int64_t needed;
        std::vector<std::string> evicted;
        // Whether the call reports that the needed room was reached.
        bool made;
    };
    const Case cases[] = {
        { "nothing kept", {}, {}, 20 * MB, { "playing" }, true },
        { "a kept file is passed over", { "playing" }, {}, 20 * MB, { "old" }, true },
        { "a file in use is passed over", {}, { "playing" }, 20 * MB, { "old" }, true },
        { "only kept files could make it", { "playing", "new.partial" }, { "new" }, 300 * MB,
            { "old" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(audio);
        fs::create_directories(audio);
        // 995 MB in a 1 GB limit leaves 5 MB; in the last case only "old" may go, freeing 100 MB
        // to 105 MB, short of 300 MB, so it is evicted yet made is false.
        Fill(audio,
            { { "playing", 600 * MB, 40 }, { "old", 100 * MB, 30 }, { "new", 100 * MB, 20 },
                { "new.partial", 195 * MB, 10 } });
        // The in-use markers live until the end of each round, so no file stays open into the next
        // case or the final call.
        std::vector<std::unique_ptr<CacheFileInUse>> open;
        for (const auto& name : c.inUse)
            open.push_back(std::make_unique<CacheFileInUse>(audio / name));
        CacheRoom room = MakeCacheRoom(audio, 1, c.needed, c.kept);
        EXPECT_EQ(Names(room.evicted), c.evicted);
        EXPECT_EQ(room.made, c.made);
        for (const auto& name : c.kept)
            EXPECT_TRUE(fs::exists(audio / name)) << name;
        for (const auto& name : c.inUse)
            EXPECT_TRUE(fs::exists(audio / name)) << name;
    }
    // Once no longer in use, a file goes like the others.
    EXPECT_EQ(Names(MakeCacheRoom(audio, 1, 900 * MB).evicted),
        (std::vector<std::string> { "playing", "new", "new.partial" }));
}

TEST_F(CacheFolders, DeletesTheMatchingCoverAndNothingOutsideItsFolders)
{
    Fill(audio, { { "old", 600 * MB, 30 }, { "new", 395 * MB, 10 } });
    Fill(covers, { { "old", 5, 30 }, { "new", 5, 10 } });
    fs::path outside = documents / "old";
    Write(outside, 5);
    fs::path elsewhere = documents / "elsewhere";
    Write(elsewhere, 900 * MB, 100);
    fs::create_symlink(elsewhere, audio / "link");
    fs::create_directories(audio / "folder");
    Write(audio / "folder" / "inner", 900 * MB, 100);

    // Removing "old" leaves 605 MB free; the symlink and the subfolder file, though oldest and 900
    // MB each, are neither candidates nor counted.
    EXPECT_EQ(Names(MakeCacheRoom(audio, 1, 20 * MB).evicted), std::vector<std::string> { "old" });
    EXPECT_EQ(Listing(audio), (std::set<std::string> { "new", "link", "folder" }));
    // Only the cover with the evicted file's name goes, and the same-named file directly in
    // documents stays.
    EXPECT_EQ(Listing(covers), std::set<std::string> { "new" });
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::exists(audio / "folder" / "inner"));
}

TEST_F(CacheFolders, DirectorySizeCountsTheFolderOwnFiles)
{
    EXPECT_EQ(GetDirectorySize(documents / "missing"), 0);
    EXPECT_EQ(GetDirectorySize(audio), 0);
    Fill(audio, { { "a", 3, 0 }, { "b.partial", 5 * MB, 0 } });
    fs::create_directories(audio / "folder");
    Write(audio / "folder" / "inner", 7);
    fs::create_symlink(audio / "a", audio / "link");
    // Only regular files directly in the folder count: the 7 bytes in the subfolder and the
    // symlink to "a" are left out.
    EXPECT_EQ(GetDirectorySize(audio), 5 * MB + 3);
}

TEST_F(CacheFolders, FileTimeIsTheArrivalThenTheName)
{
    // "a" and "b" share a time, so the name decides; "c" is older by time alone.
    Fill(audio, { { "b", 1, 10 }, { "a", 1, 10 }, { "c", 1, 20 } });
    EXPECT_LT(GetCacheFileTime(audio / "a"), GetCacheFileTime(audio / "b"));
    EXPECT_LT(GetCacheFileTime(audio / "c"), GetCacheFileTime(audio / "a"));
}

TEST(AudioCacheNames, OnlySafeIdsGetCacheFiles)
{
    const fs::path folder = "/cache";
    EXPECT_EQ(AudioCacheFile(folder, "tr-1"), fs::path("/cache/tr-1"));
    EXPECT_EQ(PartialCacheFile(folder, "tr-1"), fs::path("/cache/tr-1") += PartialFileSuffix);
    // Empty, dot, parent, separator and absolute ids all yield no path.
    for (std::string_view id : { "", ".", "..", "../x", "a/b", "/abs", "a\\b" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(AudioCacheFile(folder, id), std::nullopt);
        EXPECT_EQ(PartialCacheFile(folder, id), std::nullopt);
    }
    EXPECT_EQ(
        CoverFileFor("/docs/audio-cache/tr-1"), fs::path("/docs") / CoverCacheFolder / "tr-1");
}
