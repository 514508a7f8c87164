// Tapping rows of the queue screen in the launched program, against the fixture server: the
// entry fetched ahead takes over without a new download, any other entry starts a new stream.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/StreamingPlayback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Returns the value between the double quotes of the named attribute, or an empty string when the
// element lacks it. The leading space in the pattern keeps a name from matching the tail of a
// longer one: for "id", the text parentId="7" gives no match because a letter, not a space, stands
// before "id".
std::string Attribute(const std::string& element, const std::string& name)
{
    std::smatch match;
    if (std::regex_search(element, match, std::regex(" " + name + "=\"([^\"]*)\"")))
        return match[1];
    return {};
}

// The songs of the server's random list, as queue entries.
std::vector<std::shared_ptr<NavItem>> ServerSongs(const fixtures::TestServer& server)
{
    // Asks the server itself for a random list of 40 and reads the raw reply, capped at
    // XmlReplyLimitBytes, without going through the program's own parsing.
    std::string reply
        = LoadBody(HttpRequest(server.Address("random", "&size=40")), XmlReplyLimitBytes);
    std::vector<std::shared_ptr<NavItem>> songs;
    // Any opening tag that carries isDir="false" counts as a song, whatever its element name, so
    // folder entries are skipped.
    std::regex element(R"(<[a-zA-Z]+ [^>]*isDir="false"[^>]*>)");
    for (auto it = std::sregex_iterator(reply.begin(), reply.end(), element);
         it != std::sregex_iterator(); ++it) {
        std::string text = it->str();
        auto song = std::make_shared<NavItem>(Attribute(text, "title"), Attribute(text, "id"));
        song->isFolder = false;
        song->artist = Attribute(text, "artist");
        song->album = Attribute(text, "album");
        // std::stoi and std::stoll throw on an empty string, so a song tag without duration, size
        // or bitRate ends the test with an exception.
        song->durationSeconds = std::stoi(Attribute(text, "duration"));
        song->size = std::stoll(Attribute(text, "size"));
        song->bitRate = std::stoi(Attribute(text, "bitRate"));
        songs.push_back(song);
    }
    return songs;
}

class QueueRowTapTest : public fixtures::LaunchedAgainstServer {
protected:
    // Only the server starts here; the launch waits for Launch so the queue file exists before the
    // program reads it.
    void SetUp() override { server.emplace(); }

    // Launches with the queue and settings that let the next entry be fetched ahead.
    void Launch(const std::vector<std::shared_ptr<NavItem>>& entries)
    {
        // Written before launching, so the program restores this queue when it starts.
        SaveQueue(entries, QueueFile);
        LaunchFromSettings([](fixtures::SettingsProfile& profile) { profile.cacheLimitGb = 1; });
        // An ASSERT here only leaves Launch, which is why the test wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(app);
        table = app->tblQueue();
    }

    std::string EntryIdAt(int row)
    {
        // The queue is shared with the program's threads, so its monitor is held while reading;
        // at() throws for a row past the end.
        std::lock_guard lock(app->model.queue->monitor);
        return app->model.queue->items.at(static_cast<std::size_t>(row))->entryId;
    }

    static bool Holds(const std::shared_ptr<StreamingPlayback>& player, const std::string& entryId)
    {
        // A missing player, or a player without an item, holds no entry.
        return player && player->item && player->item->entryId == entryId;
    }

    Ref<UITableView> table;
};

TEST_F(QueueRowTapTest, TheEntryFetchedAheadTakesOverAndAnyOtherStartsANewStream)
{
    auto songs = ServerSongs(*server);
    // The middle entry plays long enough not to end during the test.
    auto longSong = std::find_if(
        songs.begin(), songs.end(), [](const auto& song) { return song->durationSeconds >= 30; });
    ASSERT_NE(longSong, songs.end());
    // The two others are the first two songs, in reply order, that are not the long one. The queue
    // becomes others[0], long song, others[1], so the long song is row 1 and row 2 is the entry
    // fetched ahead.
    std::vector<std::shared_ptr<NavItem>> others;
    for (const auto& song : songs)
        if (song->id != (*longSong)->id && others.size() < 2)
            others.push_back(song);
    ASSERT_EQ(others.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(Launch({ others[0], *longSong, others[1] }));

    driver->TapRow(table, NSIndexPath::indexPathForRow(1, 0));
    std::shared_ptr<StreamingPlayback> ahead;
    // Each poll stores the next player into ahead, so after the wait it holds the very player
    // built for row 2. The two stream requests are one for row 1 and one for the fetch ahead.
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            ahead = app->model.nextPlayer.load();
            return Holds(app->model.player.load(), EntryIdAt(1)) && Holds(ahead, EntryIdAt(2))
                && fixtures::Requests(*server, "stream") == 2;
        },
        std::chrono::seconds(30)))
        << "the tapped entry plays and the next one is being fetched ahead";
    // The stream count the first wait ended on.
    const int before = 2;

    // The last entry has no next one, so nothing is fetched ahead after it.
    driver->TapRow(table, NSIndexPath::indexPathForRow(2, 0));
    // Compares pointers: the player built ahead must be the one now playing, not a new player for
    // the same entry.
    EXPECT_TRUE(driver->WaitFor([&] { return app->model.player.load() == ahead; }))
        << "the player fetched ahead plays on";
    // Lets any late request reach the server before the count is checked.
    driver->Settle();
    EXPECT_EQ(fixtures::Requests(*server, "stream"), before) << "no new download";

    driver->TapRow(table, NSIndexPath::indexPathForRow(0, 0));
    // Row 0 was not fetched ahead, so tapping it must build a new player and send a third stream
    // request that names that song's id.
    EXPECT_TRUE(driver->WaitFor(
        [&] { return Holds(app->model.player.load(), EntryIdAt(0)); }, std::chrono::seconds(30)));
    EXPECT_TRUE(driver->WaitFor([&] { return fixtures::Requests(*server, "stream") == before + 1; },
        std::chrono::seconds(30)));
    const std::string query = fixtures::LastQueryOf(*server, "stream");
    EXPECT_NE(query.find("id=" + others[0]->id), std::string::npos) << query;
    EXPECT_NE(app->model.player.load(), ahead);
    // The table takes touches again once the start has been handled.
    EXPECT_TRUE(driver->Run([&] { return table->isUserInteractionEnabled(); }));
    // The start has run to its end before the program is stopped.
    EXPECT_TRUE(driver->WaitFor([&] { return app->btnStop()->isEnabled(); }));
}

} // namespace
