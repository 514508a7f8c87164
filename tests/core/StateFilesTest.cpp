/*
 * Checks how the state files are saved and loaded in a temporary documents folder: the play queue,
 * settings profiles, trusted certificates and single favourites. The tests cover round trips,
 * missing and malformed files, keeping a file that could not be read beside it before it is
 * overwritten, refusing relative names that climb out of the documents folder, and saves into a
 * folder the process cannot write. SampleQueue supplies a queue with awkward values, and
 * SaveIntoReadOnlyFolder runs saves in a forked child that gives up root.
 */
#include "core/StateFiles.h"
#include "core/DocumentsLayout.h"
#include "core/FileNames.h"

#include "TemporaryDocuments.h"

#include "platform/foundation/Documents.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

namespace {

class StateFilesTest : public TemporaryDocuments { };

// The first entry has a size beyond 32 bits and an artist with '&' and '<' that the XML must
// escape; the third has an empty title and id and is marked a playlist.
std::vector<std::shared_ptr<NavItem>> SampleQueue()
{
    auto first = std::make_shared<NavItem>("Dawn", "s1");
    first->isFolder = false;
    first->size = 5'000'000'000;
    first->durationSeconds = 152;
    first->bitRate = 128;
    first->album = "First Light";
    first->artist = "Alpha & <Quartet>";
    first->year = "2019";
    first->genre = "Jazz";
    first->coverId = "c1";
    auto second = std::make_shared<NavItem>("Dawn", "s1"); // the same song queued twice
    second->isFolder = false;
    auto third = std::make_shared<NavItem>("", "");
    third->isPlaylist = true;
    return { first, second, third };
}

TEST_F(StateFilesTest, QueueRoundTripKeepsEveryEntryAndItsIdentity)
{
    auto queue = SampleQueue();
    SaveQueue(queue, QueueFile);
    auto loaded = LoadQueue(QueueFile);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const NavItem& a = *queue[i];
        const NavItem& b = *loaded->at(i);
        EXPECT_TRUE(b.IsSameEntry(a)) << i;
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.isPlaylist, a.isPlaylist);
        EXPECT_EQ(b.isFolder, a.isFolder);
        EXPECT_EQ(b.coverId, a.coverId);
        EXPECT_EQ(b.size, a.size);
        EXPECT_EQ(b.durationSeconds, a.durationSeconds);
        EXPECT_EQ(b.bitRate, a.bitRate);
        EXPECT_EQ(b.title, a.title);
        EXPECT_EQ(b.album, a.album);
        EXPECT_EQ(b.artist, a.artist);
        EXPECT_EQ(b.genre, a.genre);
        EXPECT_EQ(b.year, a.year);
    }
    // The two entries share title and id, yet after loading they are still two different entries.
    EXPECT_FALSE(loaded->at(0)->IsSameEntry(*loaded->at(1)));
}

TEST_F(StateFilesTest, QueueEntryStoredWithoutEntryIdGetsAFreshOne)
{
    auto queue = SampleQueue();
    SaveQueue(queue, QueueFile);
    // Take the entry id out of the second entry only.
    std::string text = ReadText(documents / QueueFile);
    // The whole element text is matched, so only the second entry's id is erased.
    std::string stored = "<entryId>" + queue[1]->entryId + "</entryId>";
    auto at = text.find(stored);
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at, stored.size());
    WriteText(documents / QueueFile, text);

    auto loaded = LoadQueue(QueueFile);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_TRUE(loaded->at(0)->IsSameEntry(*queue[0]));
    EXPECT_TRUE(loaded->at(2)->IsSameEntry(*queue[2]));
    const std::string& fresh = loaded->at(1)->entryId;
    // A fresh id 36 characters long is made for the entry that lost its own.
    EXPECT_EQ(fresh.size(), 36u);
    std::set<std::string> ids { loaded->at(0)->entryId, fresh, loaded->at(2)->entryId,
        queue[1]->entryId };
    // Four distinct ids: the fresh one matches neither the erased id nor the other two entries'
    // ids.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(loaded->at(1)->title, "Dawn");
}

TEST_F(StateFilesTest, MissingFilesGiveNothingAndTrustedCertificatesAnEmptyList)
{
    // A missing file is no error: the loaders give nothing, and trusted certificates an empty
    // list.
    EXPECT_FALSE(LoadQueue(QueueFile));
    EXPECT_FALSE(LoadSettingsProfiles(SettingsFile));
    EXPECT_FALSE(LoadNavItem(std::filesystem::path(FavoritesFolder) / "s1"));
    EXPECT_TRUE(LoadTrustedCertificates(TrustedCertificatesFile).empty());
}

TEST_F(StateFilesTest, MalformedFilesGiveNothingAndTrustedCertificatesAnEmptyList)
{
    platform::DocumentsFolder();
    for (auto name : { QueueFile, SettingsFile, TrustedCertificatesFile })
        WriteText(documents / name, "<TrustedCertificateList><TrustedCertificate><host>a</ho");
    EXPECT_FALSE(LoadQueue(QueueFile));
    EXPECT_FALSE(LoadSettingsProfiles(SettingsFile));
    EXPECT_TRUE(LoadTrustedCertificates(TrustedCertificatesFile).empty());

    // Well-formed, but a list of something else.
    SaveQueue(SampleQueue(), QueueFile);
    // A well-formed queue file is neither a certificates list nor a settings list.
    EXPECT_TRUE(LoadTrustedCertificates(QueueFile).empty());
    EXPECT_FALSE(LoadSettingsProfiles(QueueFile));
}

TEST_F(StateFilesTest, AFileThatCouldNotBeReadIsKeptBesideBeforeItIsReplaced)
{
    struct Case {
        const char* name;
        std::string_view file;
        std::function<bool()> load; // true when the file was read
        std::function<void()> replace;
    };
    // Each case pairs a loader with a save or delete of the same file; the favourite uses a plain
    // name inside the documents folder.
    const Case cases[] = {
        { "settings", SettingsFile, [] { return LoadSettingsProfiles(SettingsFile).has_value(); },
            [] { SaveSettingsProfiles({ AppSettings() }, SettingsFile); } },
        { "queue", QueueFile, [] { return LoadQueue(QueueFile).has_value(); },
            [] { SaveQueue(SampleQueue(), QueueFile); } },
        { "queue deleted", QueueFile, [] { return LoadQueue(QueueFile).has_value(); },
            [] { DeleteStateFile(QueueFile); } },
        { "trusted certificates", TrustedCertificatesFile,
            [] { return !LoadTrustedCertificates(TrustedCertificatesFile).empty(); },
            [] {
                SaveTrustedCertificates({ { "host", "text" } }, TrustedCertificatesFile);
            } },
        { "favourite", "favourite-s1", [] { return LoadNavItem("favourite-s1") != nullptr; },
            [] { SaveNavItem(*SampleQueue().front(), "favourite-s1"); } },
    };
    std::filesystem::create_directories(documents);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = documents / c.file;
        auto kept = path;
        kept += ".unreadable";
        // A stale kept copy holding "older" shows that keeping the damaged file overwrites any
        // earlier kept copy.
        std::filesystem::remove(kept);
        WriteText(kept, "older");
        WriteText(path, "<damaged");

        EXPECT_FALSE(c.load());
        EXPECT_EQ(ReadText(path), "<damaged") << "loading keeps the file where it is";
        testing::internal::CaptureStderr();
        // The first replace after a failed load copies the damaged file to name.unreadable and
        // names that copy on stderr.
        c.replace();
        std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadText(kept), "<damaged");
        EXPECT_NE(console.find(kept.filename().string()), std::string::npos) << console;

        // A file that reads is replaced as usual, and the kept one stays as it is.
        c.replace();
        // Only when a file is there can it be loaded; the delete case leaves none.
        if (std::filesystem::exists(path)) {
            EXPECT_TRUE(c.load());
            c.replace();
        }
        EXPECT_EQ(ReadText(kept), "<damaged");
    }
}

TEST_F(StateFilesTest, TrustedCertificatesRoundTrip)
{
    std::vector<TrustedCertificate> list {
        { "music.example", "-----BEGIN CERTIFICATE-----\nMIIB\n" }, { "10.0.0.2", "second" }
    };
    SaveTrustedCertificates(list, TrustedCertificatesFile);
    auto loaded = LoadTrustedCertificates(TrustedCertificatesFile);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].host, "music.example");
    EXPECT_EQ(loaded[0].certificate, list[0].certificate);
    EXPECT_EQ(loaded[1].host, "10.0.0.2");
}

TEST_F(StateFilesTest, SettingsListEmptyOrWithAnUnknownSlotName)
{
    // An empty list saves and loads as a present but empty list, unlike a missing file.
    SaveSettingsProfiles({}, SettingsFile);
    auto empty = LoadSettingsProfiles(SettingsFile);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    AppSettings settings;
    settings.selectedServer = ServerSlot::Server2;
    // A fractional queue length must come back as the same float.
    settings.maxQueueLength = 99.9f;
    settings.server2.address = "http://second.example";
    SaveSettingsProfiles({ settings }, SettingsFile);
    auto loaded = LoadSettingsProfiles(SettingsFile);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->at(0).selectedServer, ServerSlot::Server2);
    EXPECT_EQ(loaded->at(0).maxQueueLength, 99.9f);
    EXPECT_EQ(loaded->at(0).server2.address, "http://second.example");

    // A slot name that is no member fails the whole read, not just that member.
    std::string text = ReadText(documents / SettingsFile);
    auto at = text.find(">Server2<");
    ASSERT_NE(at, std::string::npos) << text;
    // ">Server2<" is 9 characters, so the replace swaps exactly that text for ">Server9<".
    text.replace(at, 9, ">Server9<");
    WriteText(documents / SettingsFile, text);
    EXPECT_FALSE(LoadSettingsProfiles(SettingsFile));
}

TEST_F(StateFilesTest, FavouritesAreNamedByIdAndNoNameLeavesTheDocumentsFolder)
{
    auto folder = platform::DocumentsFolder() / FavoritesFolder;
    std::filesystem::create_directories(folder);
    NavItem song("Dawn", "s1");
    // FileInFolder names the file after the song's id inside the favourites folder.
    auto path = FileInFolder(folder, song.id);
    ASSERT_TRUE(path);
    SaveNavItem(song, *path);
    auto loaded = LoadNavItem(*path);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameEntry(song));
    EXPECT_EQ(loaded->title, "Dawn");

    // A relative name with ".." would reach beside the documents folder.
    SaveNavItem(song, "../x");
    SaveNavItem(song, std::filesystem::path(FavoritesFolder) / ".." / ".." / "x");
    EXPECT_FALSE(std::filesystem::exists(scratch / "x"));
    // The queue and certificate saves refuse the same relative name.
    SaveQueue(SampleQueue(), "../x");
    SaveTrustedCertificates({ TrustedCertificate {} }, "../x");
    EXPECT_FALSE(std::filesystem::exists(scratch / "x"));

    // Nor does it read from there.
    std::filesystem::copy_file(*path, scratch / "x");
    EXPECT_FALSE(LoadNavItem("../x"));
    EXPECT_TRUE(LoadNavItem(scratch / "x")) << "an absolute path is used as it is";

    // Walking the whole documents folder finds only the favourite, so none of the refused saves
    // wrote anything inside it.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
        names.insert(std::filesystem::relative(entry.path(), documents).string());
    EXPECT_EQ(names, (std::set<std::string> { "favorites", "favorites/s1" }));
}

// Saves into the documents folder after it was made read-only, in a process that cannot write
// there. As root, permission bits do not stop writes, so the saves run in a child process that
// gives up root first.
void SaveIntoReadOnlyFolder(const std::filesystem::path& documents, std::string& console)
{
    // The pipe carries the child's stderr, redirected by dup2, back to the parent so it can search
    // the save messages.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        if (geteuid() == 0) {
            // When getpwnam finds no nobody entry, uid and gid 65534 are used.
            const passwd* nobody = getpwnam("nobody");
            uid_t uid = nobody ? nobody->pw_uid : 65534;
            gid_t gid = nobody ? nobody->pw_gid : 65534;
            // The group is changed before the user, because once setuid drops root the process may
            // no longer change its group; exit code 3 marks this step failing.
            if (setgid(gid) != 0 || setuid(uid) != 0)
                _exit(3);
        }
        // The saves must fail, so first make sure this process really cannot write there.
        if (access(documents.c_str(), W_OK) == 0)
            _exit(4);
        AppSettings settings;
        settings.server1.password = "n3w-s3cret";
        settings.server1.address = "http://new.example";
        SaveSettingsProfiles({ settings }, SettingsFile);
        SaveQueue({ std::make_shared<NavItem>("New") }, QueueFile);
        SaveTrustedCertificates({ { "new.example", "new" } }, TrustedCertificatesFile);
        SaveNavItem(NavItem("Favourite", "f1"), "f1");
        // _exit ends the forked copy without running exit handlers or flushing stdio buffers
        // inherited from the test process.
        _exit(0);
    }
    // The parent closes its write end so read sees end-of-file once the child exits; left open,
    // the loop would wait forever.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        console.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    // Codes 3 and 4 are checked before success so a setup problem is reported as such, not as a
    // failed save.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not give up root";
    ASSERT_NE(WEXITSTATUS(status), 4) << "the folder is still writable";
    ASSERT_EQ(WEXITSTATUS(status), 0) << console;
}

TEST_F(StateFilesTest, SaveIntoAReadOnlyFolderKeepsTheOldFiles)
{
    AppSettings settings;
    settings.server1.address = "http://old.example";
    SaveSettingsProfiles({ settings }, SettingsFile);
    SaveQueue(SampleQueue(), QueueFile);
    SaveTrustedCertificates({ { "old.example", "old" } }, TrustedCertificatesFile);
    std::map<std::string, std::string> before;
    for (auto name : { SettingsFile, QueueFile, TrustedCertificatesFile })
        before[std::string(name)] = ReadText(documents / name);

    // The child process that gives up root must still reach the folder.
    std::filesystem::permissions(
        scratch, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // Read and execute for owner and others, and write for no one, make the folder read-only.
    std::filesystem::permissions(documents,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec
            | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::string console;
    // ASSERT_NO_FATAL_FAILURE stops this test when an ASSERT failed inside the helper, which on
    // its own would only return from the helper.
    ASSERT_NO_FATAL_FAILURE(SaveIntoReadOnlyFolder(documents, console));

    for (const auto& [name, text] : before)
        EXPECT_EQ(ReadText(documents / name), text) << name;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(documents))
        ++files;
    // Exactly the three old files remain: no temporary file and no favourite file was left.
    EXPECT_EQ(files, 3u) << "no temporary file stays behind";
    // Each kind of save reports its own failure on stderr.
    for (auto said : { "settings were not saved", "play queue was not saved",
             "trusted certificates were not saved", "favourite was not saved" })
        EXPECT_NE(console.find(said), std::string::npos) << console;
    // The new password is not printed in the failure report.
    EXPECT_EQ(console.find("n3w-s3cret"), std::string::npos) << console;
}

} // namespace
