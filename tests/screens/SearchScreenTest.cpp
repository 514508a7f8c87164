// The search screen of the launched program against the fixture server: the search from its
// fields, the results table and its menu, queue all and play all, and failing replies.

#include "screens/SearchScreen.h"
#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/StreamingPlayback.h"
#include "screens/Alerts.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/SearchResultTableDelegate.h"
#include "screens/SongQueryTableViewDataSource.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Limit for each wait on a search, a screen change or playback in these tests.
constexpr auto WaitLimit = std::chrono::seconds(30);

// The three search field texts; an empty member stands for a field left blank.
struct Terms {
    std::string artist, album, song;
};

using fixtures::LastQuery;
using fixtures::LastQueryOf;
using fixtures::QueryValue;
using fixtures::Requests;

// Keeps the query's pairs as an ordered vector, so tests can check their order, duplicates and
// count.
std::vector<std::pair<std::string, std::string>> Parameters(std::string_view query)
{
    return fixtures::QueryParameters(query);
}

// The songs the server finds for these terms, asked directly.
std::vector<std::shared_ptr<NavItem>> ServerMatches(
    const fixtures::TestServer& server, const Terms& terms)
{
    // Only non-empty terms are added, always in the order artist, album, title, each as "&name="
    // plus its encoded value; with all three blank the suffix stays empty.
    std::string suffix;
    for (const auto& [name, value] : { std::pair { "&artist=", terms.artist },
             { "&album=", terms.album }, { "&title=", terms.song } })
        if (!value.empty())
            suffix += name + fixtures::EncodeQueryComponent(value);
    // Asks the fixture server directly, body capped at XmlReplyLimitBytes, and converts each
    // SearchResultsQuery element, giving expectations that do not go through the program's search
    // screen.
    XmlDocument reply = XmlDocument::Parse(
        LoadBody(HttpRequest(server.Address("search", suffix)), XmlReplyLimitBytes));
    std::vector<std::shared_ptr<NavItem>> entries;
    for (const auto& element : SelectReply(reply).Select(SearchResultsQuery))
        entries.push_back(NavItemFromXml(element));
    return entries;
}

using fixtures::Titles;

// Launches the program against the fixture server for each test and adds helpers that drive the
// search form and read its table and the queue.
class SearchScreenTest : public fixtures::LaunchedAgainstServer {
protected:
    void SetUp() override { Launch(); }

    // Success means vcSearch, compared by pointer, is the top view controller of ncMain.
    void OpenSearch()
    {
        driver->Click(app->btnSearch());
        ASSERT_TRUE(driver->WaitFor(
            [&] {
                return driver->Run([&] {
                    return app->ncMain()->topViewController().Shared() == app->vcSearch().Shared();
                });
            },
            WaitLimit));
    }

    // The form counts as busy while the spinner turns or while any of its three fields is
    // disabled.
    bool Busy()
    {
        return driver->Run([&] {
            return app->waitSearch()->isAnimating() || !app->txtSearchArtist()->isEnabled()
                || !app->txtSearchAlbum()->isEnabled() || !app->txtSearchSong()->isEnabled();
        });
    }

    // Types the terms into their fields (a blank term leaves its field empty), leaves the last
    // field edited and waits until the form is usable again.
    void Search(const Terms& terms)
    {
        // setText alone starts no search; only leaving the song field does, so a Terms with all
        // three fields blank fails the Busy check below.
        for (const auto& [field, text] : { std::pair { app->txtSearchArtist(), terms.artist },
                 { app->txtSearchAlbum(), terms.album }, { app->txtSearchSong(), terms.song } })
            driver->Run([&] { field->setText(text); });
        Ref<UITextField> last = app->txtSearchSong();
        driver->Type(last, "");
        driver->EndEditing(last);
        // Checked at once after EndEditing: the search must already be running on return, not
        // merely start later.
        ASSERT_TRUE(Busy()) << "leaving a field with a term starts a search";
        ASSERT_TRUE(driver->WaitFor([&] { return !Busy(); }, WaitLimit));
        // Settling after the wait lets the results table finish reloading before it is read.
        driver->Settle();
    }

    Ref<UITableView> Table() { return app->tblSearchResult(); }

    std::vector<std::string> RowTitles() { return RowTitlesOf(Table()); }
    std::string Header() { return HeaderOf(Table()); }

    // Reads the size under the queue's monitor lock.
    std::size_t QueueLength()
    {
        std::lock_guard lock(app->model.queue->monitor);
        return app->model.queue->items.size();
    }

    // The first song the server knows, for terms that are sure to match.
    std::shared_ptr<NavItem> SomeSong() { return ServerMatches(*server, { "", "", "" }).at(0); }
};

// Each case searches with parts of one known song and expects exactly the server's own matches,
// header included.
TEST_F(SearchScreenTest, EachFieldListsTheServersMatchesWithTheirTermsIntact)
{
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    // Found with all terms blank; at(0) throws when the server knows no song.
    auto song = SomeSong();
    struct Case {
        const char* name;
        Terms terms;
    };
    // Artist and album names of the fixture library hold '&', quotes and letters beyond ASCII.
    const Case cases[] = {
        { "artist", { song->artist, "", "" } },
        { "album", { "", song->album, "" } },
        { "song", { "", "", song->title } },
        { "all three", { song->artist, song->album, song->title } },
        // The server does not trim, so it finds these only when the space reaches it.
        { "spaces kept around a term", { song->artist.substr(song->artist.find(' ')), "", "" } },
    };
    // Each search runs on the same form; the fields are overwritten per case, including blanks, so
    // no earlier term leaks into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Search(c.terms));
        auto expected = ServerMatches(*server, c.terms);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(RowTitles(), Titles(expected));
        EXPECT_EQ(Header(), ListHeaderText(expected.size()));

        // Only the filled fields are sent, in the order artist, album, title, each as typed.
        std::vector<std::pair<std::string, std::string>> sent;
        // Only the three term parameters are compared; with two typed terms the query has 4 + 2 =
        // 6 parameters, because four others are always sent.
        for (const auto& parameter : Parameters(LastQuery(*server)))
            if (parameter.first == "artist" || parameter.first == "album"
                || parameter.first == "title")
                sent.push_back(parameter);
        std::vector<std::pair<std::string, std::string>> typed;
        for (const auto& [name, value] : { std::pair { "artist", c.terms.artist },
                 { "album", c.terms.album }, { "title", c.terms.song } })
            if (!value.empty())
                typed.emplace_back(name, value);
        EXPECT_EQ(sent, typed);
        EXPECT_EQ(Parameters(LastQuery(*server)).size(), 4 + typed.size())
            << "no typed text adds a parameter: " << LastQuery(*server);
    }

    // A cell shows the title over artist and album.
    auto cell = driver->Run([&] {
        // The table still holds the last case's results, so the expected first row is computed
        // from that case's terms.
        return Table()->dataSource()->cellForRowAtIndexPath(
            Table(), NSIndexPath::indexPathForRow(0, 0));
    });
    auto first = ServerMatches(*server, cases[std::size(cases) - 1].terms).at(0);
    EXPECT_EQ(driver->Run([&] { return cell->detailTextLabel()->text().value_or(""); }),
        first->artist + std::string(ArtistAlbumSeparator) + first->album);
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDetailDisclosureButton);
}

// The terms hold '&', '=', '?', '#', '%', '+', '/', quotes and non-ASCII text; "&title=z" inside
// the song must arrive as part of the title, not as a fourth term. Seven parameters are four fixed
// ones plus three terms, and no match gives an empty list without an alert.
TEST_F(SearchScreenTest, TermsThatCannotBePartOfAnAddressReachTheServerAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    const Terms terms { " a&b=c?d#e", "100% +x/y", "ü \"q\"&title=z" };
    ASSERT_NO_FATAL_FAILURE(Search(terms));
    auto parameters = Parameters(LastQuery(*server));
    ASSERT_EQ(parameters.size(), 7u) << LastQuery(*server);
    EXPECT_EQ(parameters[4], (std::pair<std::string, std::string> { "artist", terms.artist }));
    EXPECT_EQ(parameters[5], (std::pair<std::string, std::string> { "album", terms.album }));
    EXPECT_EQ(parameters[6], (std::pair<std::string, std::string> { "title", terms.song }));
    EXPECT_EQ(Header(), std::string(EmptyListHeader));
    EXPECT_EQ(RowTitles(), std::vector<std::string> {});
    EXPECT_FALSE(AlertMessage());
}

// Terms of only spaces or tabs start nothing: the form never turns busy and the server sees no
// search.
TEST_F(SearchScreenTest, BlankFieldsAskNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    driver->Type(app->txtSearchArtist(), "   ");
    driver->Type(app->txtSearchAlbum(), "\t");
    driver->EndEditing(app->txtSearchAlbum());
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Requests(*server, "search"), 0);
}

// Five parameters are the four fixed ones plus artist "a". The artist field still holds "a" when
// the album is left, so the second query carries both and has six.
TEST_F(SearchScreenTest, MovingStraightIntoAnotherFieldSearchesForTheFieldLeft)
{
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    driver->Type(app->txtSearchArtist(), "a");
    // The tap ends the artist field's editing, which starts a search; the form, busy by then,
    // keeps the caret out of the album field.
    driver->Type(app->txtSearchAlbum(), "");
    EXPECT_FALSE(driver->Run([&] { return app->txtSearchAlbum()->isFirstResponder(); }));
    ASSERT_TRUE(driver->WaitFor([&] { return !Busy(); }, WaitLimit));
    EXPECT_EQ(Requests(*server, "search"), 1);
    auto first = Parameters(LastQuery(*server));
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[4], (std::pair<std::string, std::string> { "artist", "a" }));

    driver->Run([&] { app->txtSearchAlbum()->setText("b"); });
    driver->Type(app->txtSearchAlbum(), "");
    driver->EndEditing(app->txtSearchAlbum());
    ASSERT_TRUE(driver->WaitFor([&] { return !Busy(); }, WaitLimit));
    EXPECT_EQ(Requests(*server, "search"), 2);
    auto parameters = Parameters(LastQuery(*server));
    ASSERT_EQ(parameters.size(), 6u);
    EXPECT_EQ(parameters[4], (std::pair<std::string, std::string> { "artist", "a" }));
    EXPECT_EQ(parameters[5], (std::pair<std::string, std::string> { "album", "b" }));
}

// Points the account at an HTTPS fixture server, keeping user name and password. The search must
// end in exactly one alert whose message names localhost and differs from NoAnswerMessage;
// WaitingAlertCount 0 means nothing else queued behind it.
TEST_F(SearchScreenTest, AnUnacceptedCertificateRaisesOnlyTheQuestion)
{
    fixtures::TestServerOptions options;
    options.https = true;
    fixtures::TestServer secure(options);
    CertificateTrust::Shared().InstallCertificateValidation();
    driver->Run([&] {
        app->model.SetAccount({ secure.BaseUrl(), app->model.Account().userName,
            app->model.Account().encodedPassword });
    });
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    ASSERT_NO_FATAL_FAILURE(Search({ "x", "", "" }));
    auto message = AlertMessage();
    ASSERT_TRUE(message);
    EXPECT_NE(*message, std::string(NoAnswerMessage));
    EXPECT_NE(message->find("localhost"), std::string::npos) << *message;
    EXPECT_EQ(driver->Run([] { return UIAlertView::WaitingAlertCount(); }), 0);
    EXPECT_EQ(Header(), std::string(EmptyListHeader));
}

// Each case sets a server switch, searches, checks the alert and an empty list, dismisses it, then
// releases the switch and checks that the same form finds the normal matches.
TEST_F(SearchScreenTest, FailingRepliesShowTheirAlertAndLeaveTheFormUsable)
{
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    auto song = SomeSong();
    struct Case {
        const char* switches;
        std::string message;
    };
    const Case cases[] = {
        { "answer-500=search", std::string(NoAnswerMessage) },
        { "malformed=search", std::string(NoAnswerMessage) },
        { "refuse=search", "" }, // the server's own message
        // Only the exact success value passes: no status, or one in capitals, fails.
        { "no-status=1", std::string(ServerErrorWithoutMessage) },
        { "upper-status=1", std::string(ServerErrorWithoutMessage) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        server->Set(c.switches);
        ASSERT_NO_FATAL_FAILURE(Search({ song->artist, "", "" }));
        auto message = AlertMessage();
        ASSERT_TRUE(message);
        // An empty expected message stands for the server's own text: any non-empty message other
        // than NoAnswerMessage passes.
        if (c.message.empty()) {
            EXPECT_NE(*message, std::string(NoAnswerMessage));
            EXPECT_FALSE(message->empty());
        } else {
            EXPECT_EQ(*message, c.message);
        }
        EXPECT_EQ(Header(), std::string(EmptyListHeader));
        EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
        server->Release();

        // The same form searches again.
        ASSERT_NO_FATAL_FAILURE(Search({ song->artist, "", "" }));
        EXPECT_EQ(RowTitles(), Titles(ServerMatches(*server, { song->artist, "", "" })));
        EXPECT_FALSE(AlertMessage());
    }
}

// Replies no sound server gives: each ends in a clear outcome and the form stays usable.
TEST_F(SearchScreenTest, HostileRepliesEndInAClearOutcome)
{
    // A loopback server serves each fixed body in place of the fixture server, with the account
    // pointed at it.
    nettest::LoopbackServer hostile;
    driver->Run([&] {
        app->model.SetAccount({ hostile.Url(""), app->model.Account().userName,
            app->model.Account().encodedPassword });
    });
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> alert; // nothing: no alert
        std::vector<std::string> rows;
    };
    const std::string ns = "xmlns=\"urn:x\"";
    // The bare match gives an empty title, the other element is ignored, and "&lt;b&gt;" arrives
    // decoded as "<b>"; the document with entity declarations must end in NoAnswerMessage and no
    // rows.
    const Case cases[] = {
        { "failed without a message", "<r " + ns + " status=\"failed\"/>",
            std::string(ServerErrorWithoutMessage), {} },
        { "not XML", "<html><body>Welcome", std::string(NoAnswerMessage), {} },
        { "an entity bomb",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r "
                + ns
                + " status=\"ok\"><searchResult><match title=\"&c;&c;&c;&c;\"/>"
                  "</searchResult></r>",
            std::string(NoAnswerMessage), {} },
        { "matches without attributes, and other elements",
            "<r " + ns + " status=\"ok\"><searchResult><match/><other title=\"x\"/>"
                + "<match title=\"&lt;b&gt;\" artist=\"\"/></searchResult></r>",
            std::nullopt, { "", "<b>" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Served as text/xml at the search path, replacing the previous case's body.
        nettest::Resource reply(std::make_shared<const std::string>(c.body));
        reply.contentType = "text/xml";
        hostile.Serve("/rest/search.view", reply);
        ASSERT_NO_FATAL_FAILURE(Search({ "x", "", "" }));
        // Compared as an optional: std::nullopt expects no alert at all.
        EXPECT_EQ(AlertMessage(), c.alert);
        if (c.alert) {
            EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
        }
        EXPECT_EQ(RowTitles(), c.rows);
    }
}

TEST_F(SearchScreenTest, QueueAllAppendsWithinTheMaximumAndReturnsToTheQueue)
{
    auto song = SomeSong();
    auto results = ServerMatches(*server, { song->artist, "", "" });
    ASSERT_GE(results.size(), 3u);
    struct Case {
        const char* name;
        std::size_t queued;
        std::size_t maximum;
        bool alert;
    };
    // n results: 2 queued with room for all appends n with no alert; 4 of 6 appends 2 and alerts;
    // 6 of 6 appends none and alerts.
    const Case cases[] = {
        { "room for all", 2, 2 + results.size(), false },
        { "room for two", 4, 6, true },
        { "already full", 6, 6, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty queue, then fills it and sets its own maximum.
        driver->Run([&] { app->ClearQueueWithoutConfirmation(); });
        FillQueue(c.queued);
        driver->Run([&] { app->model.maxQueueLength = static_cast<std::int32_t>(c.maximum); });
        ASSERT_NO_FATAL_FAILURE(OpenSearch());
        ASSERT_NO_FATAL_FAILURE(Search({ song->artist, "", "" }));
        driver->Click(app->btnQueueAll());
        driver->Settle();

        auto titles = QueueTitles();
        // Length is min(maximum, queued + n); e.g. with n = 5, queued 4 and maximum 6 it is 6.
        ASSERT_EQ(titles.size(), std::min(c.maximum, c.queued + results.size()));
        std::vector<std::string> appended(
            titles.begin() + static_cast<std::ptrdiff_t>(c.queued), titles.end());
        auto expected = Titles(results);
        // The appended titles must be the leading results in order, as many as fitted.
        expected.resize(appended.size());
        EXPECT_EQ(appended, expected);
        if (c.alert) {
            EXPECT_EQ(AlertMessage(),
                std::string(QueueFullMessageStart) + std::to_string(c.maximum)
                    + std::string(QueueFullMessageEnd));
            EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
        }
        EXPECT_FALSE(AlertMessage()) << "one message at most";
        // Every case returns to the queue screen, full queue included, and the queue table shows
        // every queued row.
        EXPECT_TRUE(driver->WaitFor([&] { return OnQueueScreen(); }, WaitLimit));
        EXPECT_EQ(driver->Run([&] { return app->tblQueue()->numberOfRowsInSection(0); }),
            static_cast<int>(titles.size()));
    }
}

// Three queued songs are replaced by the album's results; the stream count is taken before the
// click so only requests caused by Play all count.
TEST_F(SearchScreenTest, PlayAllReplacesTheQueueAndPlaysTheFirstResult)
{
    FillQueue(3);
    auto song = SomeSong();
    auto results = ServerMatches(*server, { "", song->album, "" });
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    ASSERT_NO_FATAL_FAILURE(Search({ "", song->album, "" }));
    int streams = Requests(*server, "stream");
    driver->Click(app->btnPlayAllSearchResult());
    EXPECT_EQ(QueueTitles(), Titles(results));
    ASSERT_TRUE(driver->WaitFor([&] { return Requests(*server, "stream") > streams; }, WaitLimit));
    EXPECT_TRUE(driver->WaitFor([&] { return app->model.player.load() != nullptr; }, WaitLimit));
    EXPECT_EQ(app->model.currentIndex.load(), 0);
    EXPECT_TRUE(driver->WaitFor([&] { return OnQueueScreen(); }, WaitLimit));
}

// Starts playback from a real search first, so the check below can tell that neither button
// disturbs a queue that is playing.
TEST_F(SearchScreenTest, WithoutResultsPlayAllStaysAndQueueAllReturnsBothLeavingTheQueueAlone)
{
    auto song = SomeSong();
    auto results = ServerMatches(*server, { "", song->album, "" });
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    ASSERT_NO_FATAL_FAILURE(Search({ "", song->album, "" }));
    driver->Click(app->btnPlayAllSearchResult());
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            auto player = app->model.player.load();
            return player && player->started;
        },
        WaitLimit));
    auto playing = app->model.player.load();

    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    ASSERT_NO_FATAL_FAILURE(Search({ "no such song anywhere", "", "" }));
    ASSERT_EQ(RowTitles(), std::vector<std::string> {});
    // With no results both buttons leave the queue, its index, the player and the Stop button as
    // they were.
    for (const auto& button : { app->btnPlayAllSearchResult(), app->btnQueueAll() }) {
        driver->Click(button);
        driver->Settle();
        EXPECT_EQ(QueueTitles(), Titles(results));
        EXPECT_EQ(app->model.currentIndex.load(), 0);
        EXPECT_EQ(app->model.player.load(), playing);
        EXPECT_FALSE(playing->disposed);
        EXPECT_TRUE(driver->IsEnabled(app->btnStop()));
        // Appending nothing harms nothing, so Queue all returns as ever; Play all has nothing
        // to play and stays.
        if (button == app->btnQueueAll())
            EXPECT_TRUE(driver->WaitFor([&] { return OnQueueScreen(); }, WaitLimit));
        else
            EXPECT_FALSE(OnQueueScreen());
    }
}

// The accessory menu carries the row's title; Cancel changes nothing, Add appends without
// streaming, Add on a full queue alerts, and Play now replaces the queue with that song and
// streams its id.
TEST_F(SearchScreenTest, TheResultMenuPlaysNowOrAddsAndRespectsAFullQueue)
{
    auto song = SomeSong();
    auto results = ServerMatches(*server, { song->artist, "", "" });
    ASSERT_GE(results.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    ASSERT_NO_FATAL_FAILURE(Search({ song->artist, "", "" }));

    // A row tap only puts the keyboard away and deselects the row.
    driver->Type(app->txtSearchAlbum(), "");
    driver->TapRow(Table(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_FALSE(driver->Run([&] { return app->txtSearchAlbum()->isFirstResponder(); }));
    EXPECT_FALSE(driver->Run([&] { return Table()->indexPathForSelectedRow().has_value(); }));
    EXPECT_FALSE(AlertMessage());
    ASSERT_TRUE(driver->WaitFor([&] { return !Busy(); }, WaitLimit));

    // Opens row's menu, expects the alert titled with that result's song title, answers with the
    // button and settles.
    auto menu = [&](int row, const std::string& button) {
        driver->TapAccessoryButton(Table(), NSIndexPath::indexPathForRow(row, 0));
        ASSERT_EQ(AlertMessage(), results[static_cast<std::size_t>(row)]->title);
        EXPECT_TRUE(driver->AnswerAlert(button));
        driver->Settle();
    };

    FillQueue(5);
    menu(1, std::string(CancelButtonTitle));
    EXPECT_EQ(QueueLength(), 5u);

    menu(1, std::string(AddToQueueTitle));
    EXPECT_EQ(QueueLength(), 6u);
    EXPECT_EQ(QueueTitles().back(), results[1]->title);
    EXPECT_EQ(Requests(*server, "stream"), 0) << "adding leaves playback alone";

    // Six queued with a maximum of 6, so the next add is refused with QueueFullFormat filled with
    // 6.
    driver->Run([&] { app->model.maxQueueLength = 6; });
    menu(0, std::string(AddToQueueTitle));
    EXPECT_EQ(AlertMessage(), FormatText(QueueFullFormat, 6));
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
    EXPECT_EQ(QueueLength(), 6u);

    // Play now empties the queue without asking and keeps just row 0's song, so exactly one stream
    // request follows.
    menu(0, std::string(PlayNowTitle));
    EXPECT_FALSE(AlertMessage()) << "no question before the queue empties";
    EXPECT_EQ(QueueTitles(), std::vector<std::string> { results[0]->title });
    ASSERT_TRUE(driver->WaitFor([&] { return Requests(*server, "stream") == 1; }, WaitLimit));
    // The cover's request may come before or after the stream's.
    EXPECT_EQ(QueryValue(LastQueryOf(*server, "stream"), "id").value_or(""), results[0]->id);
    EXPECT_TRUE(driver->WaitFor([&] { return app->model.player.load() != nullptr; }, WaitLimit));
}

} // namespace
