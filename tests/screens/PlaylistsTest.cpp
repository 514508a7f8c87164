// The playlists button of the launched program: the playlists level against the fixture server
// and canned replies, its cancel, its failures and its row menus.

#include "screens/Playlists.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/ServerInterface.h"
#include "core/StateFiles.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/TestServer.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "screens/Alerts.h"
#include "screens/NavTableDelegate.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/ViewControllerForList.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The playlists of the fixture library, in the order its reply lists them.
const std::vector<std::string> FixturePlaylists
    = { "Evening", "Everything & More", "Long \"Takes\"", "Empty" };

std::vector<std::string> WithFixedEntries(std::vector<std::string> playlists)
{
    playlists.insert(
        playlists.begin(), { std::string(FavoritesEntryTitle), std::string(RandomListEntryTitle) });
    return playlists;
}

class PlaylistsTest : public fixtures::LaunchedAgainstServer {
protected:
    // Starts the fixture server with the given command-line arguments; https selects a secure
    // server, which the certificate test needs before anything has accepted its certificate.
    void LaunchWith(std::vector<std::string> serverArguments = {}, bool https = false)
    {
        fixtures::TestServerOptions options;
        options.arguments = std::move(serverArguments);
        options.https = https;
        Launch(std::move(options));
    }

    // Replaces only the address of the account and keeps its user name and encoded password, so
    // later fetches go to a loopback server serving canned replies with the same credentials.
    void UseAddress(const std::string& address)
    {
        driver->Run([&] {
            app->model.SetAccount(
                { address, app->model.Account().userName, app->model.Account().encodedPassword });
        });
    }

    // Clicks the playlists button and waits until its fetch has ended.
    void FetchPlaylists()
    {
        driver->Click(app->btnPlaylists());
        // The worker is read from the lists only after the click has started it; a missing worker
        // fails the calling test here instead of hanging in the wait below.
        auto worker = driver->Run([&] { return fixtures::ListsOf(*app).playlistsWorker; });
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker->WaitUntilEnded(std::chrono::seconds(30)));
        // Settle lets the ended worker's results reach the screens before a test counts levels or
        // reads alerts.
        driver->Settle();
    }

    // True if any one of five signs of the busy state remains: the dark overlay shown, the wait
    // icon animating, the cancel button shown, or the queue toolbar or queue view still disabled.
    // Tests expect all five cleared at once.
    bool Busy()
    {
        return driver->Run([&] {
            return !app->darkOverlayMain()->isHidden() || app->waitIconMain()->isAnimating()
                || !app->btnCancelNowPlayingActivity()->isHidden()
                || !app->toolbarQueue()->isUserInteractionEnabled()
                || !app->vwQueueAndControls()->isUserInteractionEnabled();
        });
    }

    void PopToQueue()
    {
        // Pops without animation back to the queue, so the next case starts again from one level.
        driver->Run([&] { app->ncMain()->popToRootViewControllerAnimated(false); });
        driver->Settle();
    }

    // Every alert shown, dismissed.
    std::vector<std::string> AlertMessages()
    {
        std::vector<std::string> messages;
        driver->Run([&] {
            // Loops because dismissing one alert can bring another into view; an alert without a
            // message is recorded as an empty string.
            while (auto alert = UIAlertView::VisibleAlert()) {
                messages.push_back(alert->message().value_or(""));
                alert->dismissWithClickedButtonIndex(0, false);
            }
        });
        return messages;
    }

    std::vector<std::string> QueueIds()
    {
        // The queue's monitor is held for the whole copy, so the ids come from one consistent
        // state of the items.
        std::lock_guard lock(app->model.queue->monitor);
        std::vector<std::string> ids;
        for (const auto& entry : app->model.queue->items)
            ids.push_back(entry->id);
        return ids;
    }

    // Opens the row's menu, chooses the action and waits until the level is idle again.
    void ChooseFromMenu(int row, const std::string& action)
    {
        // The accessory button opens the row's menu, and AnswerAlert picks the action by its
        // title. The level counts as idle again once its table takes touches and its wait icon has
        // stopped, for up to sixty seconds.
        driver->TapAccessoryButton(TopTable(), NSIndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(driver->AnswerAlert(action));
        ASSERT_TRUE(driver->WaitFor(
            [&] {
                return driver->Run([&] {
                    auto screen = Top();
                    return screen->Outlet<UITableView>("tbl1")->isUserInteractionEnabled()
                        && !screen->Outlet<UIActivityIndicatorView>("waitIcon1")->isAnimating();
                });
            },
            std::chrono::seconds(60)));
        driver->Settle();
    }

    fs::path PlaylistsCacheFile() const
    {
        std::string name = "playlists-" + server->BaseUrl();
        for (char& c : name)
            if (c == '/' || c == ':')
                c = '_';
        return home->Path() / AnswerCacheFolder / name;
    }
};

TEST_F(PlaylistsTest, TheLevelListsTheFixedEntriesThenTheServersPlaylists)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(FetchPlaylists());

    // Two levels: the queue at the root and the pushed playlists level.
    ASSERT_EQ(Levels(), 2u);
    EXPECT_EQ(TopTitles(), WithFixedEntries(FixturePlaylists));
    driver->Run([&] {
        auto screen = Top();
        EXPECT_EQ(screen->navigationItem()->title(), std::string(PlaylistsScreenTitle));
        EXPECT_EQ(screen->tableDelegate->kind, ListKind::Playlists);
        EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
        // The two fixed entries come first, ahead of the first server playlist, whose id is "p1".
        EXPECT_EQ((*screen->items)[0]->id, FavoritesEntryId);
        EXPECT_EQ((*screen->items)[1]->id, RandomListEntryId);
        for (const auto& entry : *screen->items) {
            EXPECT_TRUE(entry->isPlaylist);
            EXPECT_TRUE(entry->isFolder);
        }
        EXPECT_EQ((*screen->items)[2]->id, "p1");
    });
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(AlertMessages().empty());
    // A successful fetch leaves its answer in the cache file that later failures fall back on.
    EXPECT_TRUE(fs::exists(PlaylistsCacheFile()));

    // Playlists act through their row menu; a tap on one pushes nothing.
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(2, 0));
    driver->Settle();
    EXPECT_EQ(Levels(), 2u);
}

// Replies the fixture library can't give: an empty list, elements missing their attributes or
// carrying markup, a reply in no namespace with its status in upper case.
TEST_F(PlaylistsTest, CannedRepliesListTheirPlaylistsAsGiven)
{
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::string> playlists;
    };
    // Per these cases, escaped markup in a name comes back unescaped as "<b>A", a playlist without
    // a name lists with an empty title, and a reply with no namespace and an upper-case status is
    // still read.
    const std::vector<Case> cases = {
        { "no playlists", R"(<r xmlns="urn:canned" status="ok"><playlists/></r>)", {} },
        { "odd attributes",
            R"(<r xmlns="urn:canned" status="ok"><playlists><playlist id="../x" name="&lt;b&gt;A"/>)"
            R"(<playlist/></playlists></r>)",
            { "<b>A", "" } },
        { "no namespace, upper-case status",
            R"(<r status="OK"><playlists><playlist id="1" name="N"/></playlists></r>)", { "N" } },
    };
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own loopback server serving only the getPlaylists path as XML, and
        // the account is pointed at it before the fetch.
        nettest::LoopbackServer canned;
        nettest::Resource resource(std::make_shared<const std::string>(c.reply));
        resource.contentType = "text/xml";
        canned.Serve(std::string("/rest/getPlaylists.view"), resource);
        UseAddress(canned.Url(""));
        ASSERT_NO_FATAL_FAILURE(FetchPlaylists());
        ASSERT_EQ(Levels(), 2u);
        EXPECT_EQ(TopTitles(), WithFixedEntries(c.playlists));
        EXPECT_TRUE(AlertMessages().empty());
        // Popping back here keeps the next case's level count starting from one.
        PopToQueue();
    }
}

// The busy overlay's cancel while the reply is held back: with playlists to walk nothing is
// pushed; a reply without any still opens the two fixed entries.
TEST_F(PlaylistsTest, CancelDuringADelayedFetch)
{
    // The server holds back its reply for sixty seconds, which keeps the fetch busy long enough to
    // cancel it.
    LaunchWith({ "--delay-ms", "60000" });
    driver->Click(app->btnPlaylists());
    ASSERT_TRUE(Busy());
    auto worker = driver->Run([&] { return fixtures::ListsOf(*app).playlistsWorker; });
    // While fetching, the playlists worker is also the active one, which the overlay's cancel
    // button acts on.
    EXPECT_EQ(driver->Run([&] { return fixtures::ListsOf(*app).activeWorker; }), worker);

    driver->Tap(app->btnCancelNowPlayingActivity());
    EXPECT_FALSE(Busy()) << "the overlay is gone at once, before the reply";
    EXPECT_TRUE(worker->CancellationPending());
    // Releasing the held reply lets the cancelled worker end instead of waiting out the delay.
    server->Release("delay-ms");
    ASSERT_TRUE(worker->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_EQ(Levels(), 1u);
    EXPECT_TRUE(AlertMessages().empty());
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(fs::exists(PlaylistsCacheFile())) << "a cancelled walk writes no answer";

    nettest::LoopbackServer canned;
    nettest::Resource resource(std::make_shared<const std::string>(
        R"(<r xmlns="urn:canned" status="ok"><playlists/></r>)"));
    resource.contentType = "text/xml";
    // A two-second head delay gives the cancel tap time to land before the empty reply arrives;
    // the test expects the two fixed entries to open anyway.
    resource.headDelay = std::chrono::seconds(2);
    canned.Serve(std::string("/rest/getPlaylists.view"), resource);
    UseAddress(canned.Url(""));
    driver->Click(app->btnPlaylists());
    worker = driver->Run([&] { return fixtures::ListsOf(*app).playlistsWorker; });
    driver->Tap(app->btnCancelNowPlayingActivity());
    ASSERT_TRUE(worker->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    ASSERT_EQ(Levels(), 2u);
    EXPECT_EQ(TopTitles(), WithFixedEntries({}));
    EXPECT_FALSE(Busy());
}

// A server that fails, with and without an earlier answer cached.
TEST_F(PlaylistsTest, AFailingServerFallsBackToTheCachedAnswer)
{
    struct Case {
        const char* fault;
        bool cachedFirst;
        bool listOpens;
        bool noAnswerAlert;
        bool serverErrorAlert;
    };
    // Each row gives the fault, whether an answer is cached first, and the expected outcome. A
    // server error or a malformed reply falls back to the cache. Without a cache, the no-answer
    // alert appears. A refusal shows the server's own message even when an answer is cached.
    const Case cases[] = {
        { "answer-500=playlists", true, true, false, false },
        { "malformed=playlists", true, true, false, false },
        { "answer-500=playlists", false, false, true, false },
        { "refuse=playlists", true, false, false, true },
    };
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::string refusedMessage;
    {
        // Fetches the refusal directly and reads its error text, so the expected alert matches
        // what the server itself says.
        server->Set("refuse=playlists");
        XmlDocument refused = XmlDocument::Parse(
            LoadBody(HttpRequest(server->Address("playlists")), XmlReplyLimitBytes));
        refusedMessage
            = ServerErrorText(SelectReply(refused), PlaylistsErrorMessageQuery).value_or("");
        server->Release();
        ASSERT_FALSE(refusedMessage.empty());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.cachedFirst ? ", cached" : ", not cached"));
        std::error_code error;
        // The error_code form doesn't throw when the file is absent, which it is before the first
        // case.
        fs::remove(PlaylistsCacheFile(), error);
        // A good fetch first writes the cache that the fault case may fall back on.
        if (c.cachedFirst) {
            ASSERT_NO_FATAL_FAILURE(FetchPlaylists());
            ASSERT_EQ(Levels(), 2u);
            PopToQueue();
        }
        server->Set(c.fault);
        ASSERT_NO_FATAL_FAILURE(FetchPlaylists());
        server->Release();

        const std::size_t levels = Levels();
        EXPECT_EQ(levels, c.listOpens ? 2u : 1u);
        // Titles are compared only when the level actually opened, so a wrong level count doesn't
        // bring a second, misleading failure.
        if (c.listOpens && levels == 2u) {
            EXPECT_EQ(TopTitles(), WithFixedEntries(FixturePlaylists));
        }
        std::vector<std::string> expected;
        if (c.noAnswerAlert)
            expected.emplace_back(NoAnswerMessage);
        if (c.serverErrorAlert)
            expected.push_back(refusedMessage);
        EXPECT_EQ(AlertMessages(), expected);
        EXPECT_FALSE(Busy());
        PopToQueue();
    }
}

// A secure server whose certificate nobody accepted: only the certificate question, even with an
// answer cached; once it is trusted the server's own list opens.
TEST_F(PlaylistsTest, AnUnacceptedCertificateRaisesOnlyTheQuestion)
{
    LaunchWith({}, true);
    // A cached answer written by hand would list "Cached" if a fallback happened; the expectations
    // below show it isn't used while the certificate is unaccepted.
    fs::create_directories(PlaylistsCacheFile().parent_path());
    {
        std::ofstream cached(PlaylistsCacheFile());
        cached << R"(<r xmlns="urn:canned" status="ok"><playlists>)"
               << R"(<playlist id="c" name="Cached"/></playlists></r>)";
    }
    ASSERT_NO_FATAL_FAILURE(FetchPlaylists());
    EXPECT_EQ(Levels(), 1u);
    EXPECT_FALSE(Busy());
    // Accepting the certificate answers the question, and it is the only alert shown.
    ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));
    EXPECT_TRUE(AlertMessages().empty());

    ASSERT_NO_FATAL_FAILURE(FetchPlaylists());
    ASSERT_EQ(Levels(), 2u);
    EXPECT_EQ(TopTitles(), WithFixedEntries(FixturePlaylists));
    EXPECT_TRUE(AlertMessages().empty());
}

// The fixed favourites entry adds the device's favourites; a server playlist its entries.
TEST_F(PlaylistsTest, TheRowMenusAddTheFavouritesAndAPlaylistsEntries)
{
    const std::vector<std::string> favourites = { "fav-a", "fav-b" };
    // Each favourite is saved as a non-folder item in a file named by its id inside the favourites
    // folder.
    fs::create_directories(home->Path() / FavoritesFolder);
    for (const auto& id : favourites) {
        NavItem song(id, id);
        song.isFolder = false;
        SaveNavItem(song, home->Path() / FavoritesFolder / id);
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::vector<std::string> evening;
    {
        // The expected entries of playlist "p1" are read straight from the server in their reply
        // order.
        XmlDocument reply = XmlDocument::Parse(
            LoadBody(HttpRequest(server->Address("playlist", "p1")), XmlReplyLimitBytes));
        for (const auto& element : SelectReply(reply).Select(PlaylistEntriesQuery))
            evening.push_back(element.Attribute("id").value_or(""));
        ASSERT_FALSE(evening.empty());
    }
    ASSERT_NO_FATAL_FAILURE(FetchPlaylists());
    ASSERT_EQ(Levels(), 2u);

    // Row 0 is the fixed favourites entry, so its menu queues the saved favourites.
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, std::string(AddToQueueTitle)));
    std::vector<std::string> queued = QueueIds();
    std::sort(queued.begin(), queued.end()); // the folder's order is the file system's
    EXPECT_EQ(queued, favourites);

    // Row 2 is playlist "p1". Its entries are appended after the two favourites, so from index 2
    // they must match the server's order exactly.
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, std::string(AddToQueueTitle)));
    queued = QueueIds();
    ASSERT_EQ(queued.size(), favourites.size() + evening.size());
    EXPECT_EQ(std::vector<std::string>(queued.begin() + 2, queued.end()), evening);
    EXPECT_TRUE(AlertMessages().empty());
}

} // namespace
