// The random-list screen of the launched program against the fixture server: the request from
// its four fields, the list-size check, the list table and its row menu, queue all and play all,
// and failing replies.

#include "screens/RandomListScreen.h"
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
#include "platform/render/ScreenInput.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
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
#include "screens/RandomPlaylistTableDelegate.h"
#include "screens/SearchScreen.h"
#include "screens/SongQueryScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace platform;
using fixtures::LastQuery;
using fixtures::Requests;

namespace {

// The upper bound for each wait on a server round trip or on a playback start.
constexpr auto WaitLimit = std::chrono::seconds(30);

// The four field texts, in the order of the fields: genre, first year, last year, list size.
struct Filter {
    std::string genre, fromYear, toYear, size;
};

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The random-list parameters of the server's last request, in their order.
Parameters SentFilter(const fixtures::TestServer& server)
{
    // Keeps only the four filter names, in the order the query gives them; any other parameter the
    // request carries is dropped.
    Parameters sent;
    for (const auto& parameter : fixtures::QueryParameters(LastQuery(server)))
        if (parameter.first == "genre" || parameter.first == "fromYear"
            || parameter.first == "toYear" || parameter.first == "size")
            sent.push_back(parameter);
    return sent;
}

using fixtures::Titles;

// The middle of a view in screen points, through every superview's frame and scroll offset.
CGPoint CentreOnScreen(const UIView& view)
{
    // Starts from the view's centre in its superview's coordinates and climbs. Each step removes
    // the parent's scroll offset (its bounds origin) and adds the parent's position within its own
    // parent. Example: a frame of (10, 20, 100, 40) gives (60, 40); a parent scrolled 30 down and
    // placed at (0, 64) turns that into (60, 74).
    CGRect frame = view.frame();
    CGPoint p { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    for (Ref<UIView> up = view.superview(); up; up = up->superview()) {
        CGRect bounds = up->bounds();
        p = { p.x - bounds.origin.x + up->frame().origin.x,
            p.y - bounds.origin.y + up->frame().origin.y };
    }
    return p;
}

// Every song of the fixture library, asked directly (the server's maximum list is larger).
std::vector<std::shared_ptr<NavItem>> AllSongs(const fixtures::TestServer& server)
{
    // Asks the server directly, not through the screen, for a list of 500. SetUp checks that the
    // library is smaller, so this one list holds every song.
    XmlDocument reply = XmlDocument::Parse(
        LoadBody(HttpRequest(server.Address("random", "&size=500")), XmlReplyLimitBytes));
    std::vector<std::shared_ptr<NavItem>> songs;
    for (const auto& element : SelectReply(reply).Select(RandomSongsQuery))
        songs.push_back(NavItemFromXml(element));
    return songs;
}

class RandomListScreenTest : public fixtures::LaunchedAgainstServer {
protected:
    void SetUp() override
    {
        // The program is launched before the library is read.
        Launch();
        library = AllSongs(*server);
        ASSERT_FALSE(library.empty());
        ASSERT_LT(library.size(), 500u) << "the whole library fits in one list";
    }

    void OpenRandomList()
    {
        driver->Run([&] {
            // Returns to the root first, so the push always lands on the same stack whatever
            // screen was open.
            app->ncMain()->popToRootViewControllerAnimated(false);
            app->ncMain()->pushViewController(app->vcRandomPlaylist().Shared(), false);
        });
        // Lets the push finish before the fields and the table are used.
        driver->Settle();
    }

    std::array<Ref<UITextField>, 4> Fields()
    {
        // The same order as Filter's members, which Request relies on.
        return { app->txtGenre(), app->txtFromYear(), app->txtToYear(), app->txtListSize() };
    }

    bool Busy()
    {
        return driver->Run([&] {
            // Any one sign of a running request counts: the spinner, a disabled fetch button or a
            // disabled field.
            bool busy = app->waitRandomPlaylist()->isAnimating()
                || !app->btnGetRandomPlaylist()->isEnabled();
            for (const auto& field : Fields())
                busy = busy || !field->isEnabled();
            return busy;
        });
    }

    void WaitUntilIdle()
    {
        // Fails the test if the form stays busy past WaitLimit.
        ASSERT_TRUE(driver->WaitFor([&] { return !Busy(); }, WaitLimit));
        driver->Settle();
    }

    // Puts the filter into the fields, leaves the list-size field edited and waits until the form
    // is usable again.
    void Request(const Filter& filter)
    {
        // setText changes the fields without an edit, so no request starts yet.
        auto fields = Fields();
        const std::string texts[] = { filter.genre, filter.fromYear, filter.toYear, filter.size };
        for (std::size_t i = 0; i < fields.size(); ++i)
            driver->Run([&] { fields[i]->setText(texts[i]); });
        // Typing nothing makes the size field the one being edited without changing its text;
        // ending that edit is what starts the request.
        driver->Type(app->txtListSize(), "");
        driver->EndEditing(app->txtListSize());
        // The request must have started by the time the edit ends, before any wait.
        ASSERT_TRUE(Busy()) << "leaving a field starts a request";
        WaitUntilIdle();
    }

    Ref<UITableView> Table() { return app->tblRandomPlaylist(); }

    std::vector<std::string> RowTitles() { return RowTitlesOf(Table()); }
    std::string Header() { return HeaderOf(Table()); }

    // The songs the screen holds. Main thread.
    const SongList& Songs() { return static_cast<SongQueryScreen&>(*app->randomListScreen).songs; }

    std::vector<std::string> ResultTitles()
    {
        // Runs on the main thread, as Songs() requires.
        return driver->Run([&] { return Titles(Songs()); });
    }

    // Every song of the library, read in SetUp.
    std::vector<std::shared_ptr<NavItem>> library;
};

TEST(ListSizeTextTest, WholeNumbersAreWrittenPlainAndAnythingElseIsTheDefault)
{
    const std::string fallback(DefaultListSizeText);
    // " 25\t" is trimmed to "25"; "+025" loses its sign and leading zero; "-0" gives "0". Both
    // 32-bit limits pass as typed, while "2147483648", one past the upper limit, takes the
    // default, as do separators, trailing letters and a lone sign.
    const std::pair<const char*, std::string> cases[] = {
        { "25", "25" }, { " 25\t", "25" }, { "+025", "25" }, { "0", "0" }, { "-0", "0" },
        { "-5", "-5" }, { "2147483647", "2147483647" }, { "-2147483648", "-2147483648" },
        { "2147483648", fallback }, { "", fallback }, { "   ", fallback }, { "abc", fallback },
        { "1,000", fallback }, { "1 000", fallback }, { "12a", fallback }, { "+", fallback },
        { "\xd9\xa3", fallback }, // a digit of another script
    };
    // The typed text is quoted in any failure, so spaces and tabs show.
    for (const auto& [typed, sent] : cases)
        EXPECT_EQ(ListSizeText(typed), sent) << '"' << typed << '"';
    EXPECT_FALSE(fallback.empty());
}

TEST_F(RandomListScreenTest, EachFilterReachesTheServerAsTypedAndListsItsSongs)
{
    // The first library song supplies a genre and a year that match at least that song.
    const NavItem& some = *library.front();
    ASSERT_FALSE(some.genre.empty());
    ASSERT_FALSE(some.year.empty());
    struct Case {
        const char* name;
        Filter filter;
        Parameters sent;
    };
    // A size of 500 is above the library's size, so each case gets every matching song. A blank
    // field adds no parameter, and the trimmed case sends its texts without their spaces.
    const Case cases[] = {
        { "genre", { some.genre, "", "", "500" }, { { "genre", some.genre }, { "size", "500" } } },
        { "first year only", { "", some.year, "", "500" },
            { { "fromYear", some.year }, { "size", "500" } } },
        { "last year only", { "", "", some.year, "500" },
            { { "toYear", some.year }, { "size", "500" } } },
        { "all four, trimmed", { " " + some.genre + " ", some.year, " " + some.year, " 3 " },
            { { "genre", some.genre }, { "fromYear", some.year }, { "toYear", some.year },
                { "size", "3" } } },
    };
    OpenRandomList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Request(c.filter));
        // Compares the names, values and order of the filter parameters.
        EXPECT_EQ(SentFilter(*server), c.sent) << LastQuery(*server);
        // Besides the filter ones, the request carries four parameters; any more would mean typed
        // text had become parameters of its own.
        EXPECT_EQ(fixtures::QueryParameters(LastQuery(*server)).size(), 4 + c.sent.size())
            << "no typed text adds a parameter: " << LastQuery(*server);
        // AlertMessage is empty when no alert shows.
        EXPECT_FALSE(AlertMessage());

        // The songs the filter allows, as many as the size asks for.
        std::size_t matching = 0;
        // Counts the library songs the filter lets through, using the same rules: the genre must
        // be equal ignoring ASCII case, and years are compared as text against the trimmed bounds.
        // With a size of "3" and ten matching songs, three rows are expected.
        for (const auto& song : library) {
            bool genre = Trim(c.filter.genre).empty()
                || EqualsIgnoreAsciiCase(song->genre, Trim(c.filter.genre));
            bool from = Trim(c.filter.fromYear).empty() || song->year >= Trim(c.filter.fromYear);
            bool to = Trim(c.filter.toYear).empty() || song->year <= Trim(c.filter.toYear);
            matching += genre && from && to;
        }
        auto rows = RowTitles();
        // The size is the last filter parameter in every case, so back() is the size that was
        // sent.
        ASSERT_EQ(rows.size(), std::min<std::size_t>(matching, std::stoul(c.sent.back().second)));
        // The table's rows match the screen's song list, in the same order.
        EXPECT_EQ(rows, ResultTitles());
        // The header text follows from the row count.
        EXPECT_EQ(Header(), ListHeaderText(rows.size()));
        // Runs on the main thread, as Songs() requires. Each song is checked against every filter
        // that was given.
        driver->Run([&] {
            for (const auto& song : Songs()) {
                if (!Trim(c.filter.genre).empty()) {
                    EXPECT_TRUE(EqualsIgnoreAsciiCase(song->genre, some.genre)) << song->genre;
                }
                if (!Trim(c.filter.fromYear).empty()) {
                    EXPECT_GE(song->year, some.year);
                }
                if (!Trim(c.filter.toYear).empty()) {
                    EXPECT_LE(song->year, some.year);
                }
            }
        });
    }

    // A cell shows the title over artist and album, with the menu's accessory and no reorder
    // control.
    auto cell = driver->Run([&] {
        // Asks the data source for a new cell for row 0 rather than using a cell on screen.
        return Table()->dataSource()->cellForRowAtIndexPath(
            Table(), NSIndexPath::indexPathForRow(0, 0));
    });
    auto first = driver->Run([&] { return Songs().at(0); });
    EXPECT_EQ(driver->Run([&] { return cell->detailTextLabel()->text().value_or(""); }),
        first->artist + std::string(ArtistAlbumSeparator) + first->album);
    // The detail-disclosure accessory opens the row menu tested in TheRowMenuPlaysNowOrAdds.
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDetailDisclosureButton);
    EXPECT_FALSE(cell->showsReorderControl());
}

TEST_F(RandomListScreenTest, TextsThatCannotBePartOfAnAddressReachTheServerAsOneValueEach)
{
    OpenRandomList();
    // The genre text holds "&", "=", a space and "#". If these reached the address unescaped, the
    // server would see an extra size and genre, or the query would be cut at "#".
    const Filter filter { "a&size=1&genre=b #x", "", "", "5" };
    ASSERT_NO_FATAL_FAILURE(Request(filter));
    // The server reads the whole text back as one genre, and the size is still 5.
    EXPECT_EQ(SentFilter(*server), (Parameters { { "genre", filter.genre }, { "size", "5" } }))
        << LastQuery(*server);
    // No song has that genre, so the list is empty and no alert shows.
    EXPECT_EQ(Header(), std::string(EmptyListHeader));
    EXPECT_FALSE(AlertMessage());
}

// What the fields hold is the user's to judge: a size that is no number becomes the default,
// other values are sent and the server's answer decides.
TEST_F(RandomListScreenTest, BadYearsAndSizesEndInAClearOutcome)
{
    struct Case {
        const char* name;
        Filter filter;
        std::string shownSize;
        bool serverRefuses; // the fixture takes only unsigned numbers
    };
    // " +025 " shows "25"; "many", "" and "99999999999" show the default; "0" is sent and lists no
    // songs. "-5" and the year "19x0" are sent as they are, and the server refuses them.
    const Case cases[] = {
        { "size with spaces and a sign", { "", "", "", " +025 " }, "25", false },
        { "size of letters", { "", "", "", "many" }, std::string(DefaultListSizeText), false },
        { "empty size", { "", "", "", "" }, std::string(DefaultListSizeText), false },
        { "size beyond 32 bits", { "", "", "", "99999999999" }, std::string(DefaultListSizeText),
            false },
        { "size zero", { "", "", "", "0" }, "0", false },
        { "negative size", { "", "", "", "-5" }, "-5", true },
        { "year that is no number", { "", "19x0", "", "5" }, "5", true },
    };
    OpenRandomList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Request(c.filter));
        // The size field shows the text that was sent, not what was typed.
        EXPECT_EQ(driver->Run([&] { return app->txtListSize()->text(); }), c.shownSize);
        Parameters sent = SentFilter(*server);
        ASSERT_FALSE(sent.empty());
        // The size is the last filter parameter and equals the text shown.
        EXPECT_EQ(sent.back(), (std::pair<std::string, std::string> { "size", c.shownSize }));
        if (!c.filter.fromYear.empty()) {
            // With the genre blank, a given first year is the first filter parameter, sent as
            // typed.
            EXPECT_EQ(sent.front(),
                (std::pair<std::string, std::string> { "fromYear", c.filter.fromYear }));
        }
        if (c.serverRefuses) {
            auto message = AlertMessage();
            ASSERT_TRUE(message);
            // A refusal shows the server's own message, not the screen's no-answer text.
            EXPECT_NE(*message, std::string(RandomListNoAnswerMessage)) << "the server's message";
            EXPECT_FALSE(message->empty());
            // Dismissed so the next case starts with no alert.
            EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
        } else {
            EXPECT_FALSE(AlertMessage());
            // Otherwise there are as many rows as the size asks for, capped by the library; "0"
            // gives none.
            EXPECT_EQ(
                RowTitles().size(), std::min<std::size_t>(library.size(), std::stoul(c.shownSize)));
        }
        // Either way, the form ends usable.
        EXPECT_FALSE(Busy());
    }
}

TEST_F(RandomListScreenTest, LeavingAFieldOrTheFetchButtonStartsOneRequest)
{
    OpenRandomList();
    // Moving straight into the next field asks for the edit left; the form, busy by then, keeps
    // the caret out of the next field.
    driver->Type(app->txtGenre(), "");
    // Moving into the size field ends the genre edit, which starts a request.
    driver->Type(app->txtListSize(), "");
    EXPECT_FALSE(driver->Run([&] { return app->txtListSize()->isFirstResponder(); }));
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    EXPECT_EQ(Requests(*server, "random"), 2) << "the set-up's own and the genre field's";
    // "4" is set without an edit; typing nothing opens one, and ending it asks with a size of 4.
    driver->Run([&] { app->txtListSize()->setText("4"); });
    driver->Type(app->txtListSize(), "");
    driver->EndEditing(app->txtListSize());
    EXPECT_TRUE(Busy());
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    EXPECT_EQ(Requests(*server, "random"), 3);
    EXPECT_EQ(RowTitles().size(), 4u);

    // The button ends the edit, whose end asks once.
    driver->Run([&] { app->txtListSize()->setText(""); });
    // The field is emptied without an edit and then "3" is typed, so the size is being edited when
    // the button is tapped.
    driver->Type(app->txtListSize(), "3");
    // Tapping the button ends the edit. The request from that ending is the only one, so the count
    // rises by one, not two.
    driver->Tap(app->btnGetRandomPlaylist());
    EXPECT_FALSE(driver->Run([&] { return app->txtListSize()->isFirstResponder(); }));
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    EXPECT_EQ(Requests(*server, "random"), 4);
    EXPECT_EQ(RowTitles().size(), 3u);

    // With nothing edited the button asks itself.
    driver->Tap(app->btnGetRandomPlaylist());
    // A tap with no edit open starts the request itself.
    EXPECT_TRUE(Busy());
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    EXPECT_EQ(Requests(*server, "random"), 5);
}

// A person typing faster than the form answers: every click and key is queued before the first
// is handled, as the window takes them from its queue in one go. Leaving the genre field starts
// the request and makes the form busy, so the clicks that follow reach disabled fields and what
// is typed after them lands nowhere, never in a field the user did not choose.
TEST_F(RandomListScreenTest, TypingQueuedWhileTheFormTurnsBusyLandsOnlyWhereTheCaretIs)
{
    OpenRandomList();
    // The first library song's genre, so the request returns songs.
    const std::string genre = library.front()->genre;
    ASSERT_FALSE(genre.empty());
    // The request writes the size back as it reads it.
    const std::string size = ListSizeText(driver->Run([&] { return app->txtListSize()->text(); }));
    // The count before the queued input, so the count afterwards shows exactly one more.
    const int asked = Requests(*server, "random");

    auto queueInput = [&](const std::vector<std::pair<Ref<UIView>, std::string>>& steps) {
        // All steps are queued in one main-thread run, so none is handled before the last one is
        // queued.
        driver->Run([&] {
            render::ScreenInput input;
            for (const auto& [view, typed] : steps) {
                CGPoint at = CentreOnScreen(*view);
                // The centre must hit the view itself, or the click would test another view. A
                // failed ASSERT here only leaves this lambda.
                ASSERT_EQ(render::HitTest(at).get(), view.Get()) << "the click lands on it";
                input.MouseDown(at);
                input.MouseUp(at);
                // Each character is its own text event, as real typing would give.
                for (char c : typed)
                    input.TextTyped(std::string(1, c));
            }
        });
    };
    // Only the genre is typed while the form is idle. The click on the first-year field ends that
    // edit and makes the form busy, so the remaining steps reach disabled controls.
    queueInput(
        { { app->txtGenre(), genre }, { app->txtFromYear(), "2004" }, { app->txtToYear(), "2016" },
            { app->txtListSize(), "5" }, { app->btnGetRandomPlaylist(), "" } });
    // No field holds the caret after the burst.
    EXPECT_FALSE(driver->Run([] { return bool(UITextField::CurrentFirstResponder()); }))
        << "no disabled field took the caret";
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    // Only the genre changed: the year fields stayed empty and the size kept its text.
    EXPECT_EQ(driver->Run([&] {
        std::vector<std::string> texts;
        for (const auto& field : Fields())
            texts.push_back(field->text());
        return texts;
    }),
        (std::vector<std::string> { genre, "", "", size }));
    // One request, from leaving the genre field; the queued button click started none.
    EXPECT_EQ(Requests(*server, "random"), asked + 1);
    EXPECT_EQ(SentFilter(*server), (Parameters { { "genre", genre }, { "size", size } }))
        << LastQuery(*server);

    // Once the form is usable again, typing lands in the field clicked.
    queueInput({ { app->txtFromYear(), "2004" }, { app->btnGetRandomPlaylist(), "" } });
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    EXPECT_EQ(driver->Run([&] { return app->txtFromYear()->text(); }), "2004");
    // The genre from before stays in its field and is sent again with the new year.
    EXPECT_EQ(SentFilter(*server),
        (Parameters { { "genre", genre }, { "fromYear", "2004" }, { "size", size } }))
        << LastQuery(*server);
}

TEST_F(RandomListScreenTest, FailingRepliesShowTheirAlertAndLeaveTheFormUsable)
{
    struct Case {
        const char* switches;
        std::string message; // empty: the server's own message
    };
    // Each switch makes the server fail in one way. No answer or a broken body gives the screen's
    // no-answer text; a refusal gives the server's own message; a reply with no status, or with
    // the status in capitals, gives ServerErrorWithoutMessage.
    const Case cases[] = {
        { "answer-500=random", std::string(RandomListNoAnswerMessage) },
        { "malformed=random", std::string(RandomListNoAnswerMessage) },
        { "refuse=random", "" },
        // Only the exact success value passes: no status, or one in capitals, fails.
        { "no-status=1", std::string(ServerErrorWithoutMessage) },
        { "upper-status=1", std::string(ServerErrorWithoutMessage) },
    };
    OpenRandomList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        // Turns the failure on until Release.
        server->Set(c.switches);
        ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "5" }));
        auto message = AlertMessage();
        ASSERT_TRUE(message);
        if (c.message.empty()) {
            EXPECT_NE(*message, std::string(RandomListNoAnswerMessage));
            EXPECT_FALSE(message->empty());
        } else {
            EXPECT_EQ(*message, c.message);
        }
        EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
        // A failed request leaves no songs from before.
        EXPECT_TRUE(ResultTitles().empty());
        // Ends the failure so the same form can ask again.
        server->Release();

        // The same form asks again.
        ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "5" }));
        // The second request succeeds, with five rows and no alert.
        EXPECT_FALSE(AlertMessage());
        EXPECT_EQ(RowTitles().size(), 5u);
    }

    // A server that is not there at all.
    driver->Run([&] {
        // Only the address changes; the user name and encoded password are kept.
        app->model.SetAccount({ "http://127.0.0.1:1", app->model.Account().userName,
            app->model.Account().encodedPassword });
    });
    ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "5" }));
    // A server that does not answer gives the screen's no-answer text, and the form is usable
    // afterwards.
    EXPECT_EQ(AlertMessage(), std::string(RandomListNoAnswerMessage));
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
    EXPECT_FALSE(Busy());
}

TEST_F(RandomListScreenTest, AnUnacceptedCertificateRaisesOnlyTheQuestion)
{
    fixtures::TestServerOptions options;
    options.https = true;
    // A second server speaking HTTPS, alive for this test only.
    fixtures::TestServer secure(options);
    // Certificate validation goes through CertificateTrust, so an unknown certificate raises its
    // question.
    CertificateTrust::Shared().InstallCertificateValidation();
    driver->Run([&] {
        app->model.SetAccount({ secure.BaseUrl(), app->model.Account().userName,
            app->model.Account().encodedPassword });
    });
    OpenRandomList();
    ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "5" }));
    auto message = AlertMessage();
    ASSERT_TRUE(message);
    // The alert is the certificate question, which names localhost, not the no-answer text.
    EXPECT_NE(*message, std::string(RandomListNoAnswerMessage));
    EXPECT_NE(message->find("localhost"), std::string::npos) << *message;
    // No other alert waits behind the question.
    EXPECT_EQ(driver->Run([] { return UIAlertView::WaitingAlertCount(); }), 0);
    // No songs, and a usable form, while the question is open.
    EXPECT_TRUE(ResultTitles().empty());
    EXPECT_FALSE(Busy());
}

TEST_F(RandomListScreenTest, QueueAllAppendsTheWholeListEvenPastTheMaximum)
{
    OpenRandomList();
    ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "6" }));
    auto list = ResultTitles();
    ASSERT_EQ(list.size(), 6u);
    struct Case {
        const char* name;
        std::size_t queued;
        std::int32_t maximum;
    };
    // The list's own size bounds what is added, not the queue's maximum.
    const Case cases[] = {
        { "within the maximum", 2, 100 },
        { "past the maximum", 4, 6 },
    };
    // With 4 queued and a maximum of 6, two taps on a six-song list leave 4 + 2 × 6 = 16 entries,
    // well past the maximum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty queue, filled to that case's count.
        driver->Run([&] { app->ClearQueueWithoutConfirmation(); });
        FillQueue(c.queued);
        // The maximum is set after filling, so only Queue all meets it.
        driver->Run([&] { app->model.maxQueueLength = c.maximum; });
        OpenRandomList();
        // Each tap returns to the queue screen, so the random list is opened again before the next
        // tap.
        for (int time = 1; time <= 2; ++time) {
            driver->Click(app->btnQueueAllRandom());
            driver->Settle();
            EXPECT_FALSE(AlertMessage());
            EXPECT_TRUE(driver->WaitFor([&] { return OnQueueScreen(); }, WaitLimit));
            OpenRandomList();
        }
        auto titles = QueueTitles();
        ASSERT_EQ(titles.size(), c.queued + 2 * list.size());
        std::vector<std::string> twice(list);
        twice.insert(twice.end(), list.begin(), list.end());
        // The added part is the list twice, in its own order, after the entries already there.
        EXPECT_EQ(std::vector<std::string>(
                      titles.begin() + static_cast<std::ptrdiff_t>(c.queued), titles.end()),
            twice);
        EXPECT_EQ(driver->Run([&] { return app->tblQueue()->numberOfRowsInSection(0); }),
            static_cast<int>(titles.size()));
        // Queue all never starts a stream.
        EXPECT_EQ(Requests(*server, "stream"), 0) << "playback is left alone";
    }
}

TEST_F(RandomListScreenTest, PlayAllReplacesTheQueueAndPlaysTheFirstSong)
{
    FillQueue(3);
    // With three entries queued and a maximum of four, the seven songs go past the maximum.
    driver->Run([&] { app->model.maxQueueLength = 4; });
    OpenRandomList();
    ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "7" }));
    auto list = ResultTitles();
    ASSERT_EQ(list.size(), 7u);
    driver->Click(app->btnPlayAllRandom());
    // Play all replaces the old entries rather than adding to them.
    EXPECT_EQ(QueueTitles(), list) << "the whole list, past the maximum";
    // The first song's stream is requested, a player appears, and the index points at the first
    // entry.
    ASSERT_TRUE(driver->WaitFor([&] { return Requests(*server, "stream") > 0; }, WaitLimit));
    EXPECT_TRUE(driver->WaitFor([&] { return app->model.player.load() != nullptr; }, WaitLimit));
    EXPECT_EQ(app->model.currentIndex.load(), 0);
    EXPECT_TRUE(driver->WaitFor([&] { return OnQueueScreen(); }, WaitLimit));
    // The queue table shows all seven entries.
    EXPECT_EQ(driver->Run([&] { return app->tblQueue()->numberOfRowsInSection(0); }), 7);
}

TEST_F(RandomListScreenTest, OnAnEmptyListPlayAllStaysAndQueueAllReturnsBothLeavingTheQueueAlone)
{
    OpenRandomList();
    ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "3" }));
    auto list = ResultTitles();
    ASSERT_EQ(list.size(), 3u);
    driver->Click(app->btnPlayAllRandom());
    // Waits until playback has really started, so the checks below compare against a running
    // player.
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            auto player = app->model.player.load();
            return player && player->started;
        },
        WaitLimit));
    auto playing = app->model.player.load();

    OpenRandomList();
    // No song has this genre, so the list is empty.
    ASSERT_NO_FATAL_FAILURE(Request({ "no such genre", "", "", "3" }));
    ASSERT_EQ(ResultTitles(), std::vector<std::string> {});
    // Play all is tried first, while still on the random list. It stays there, so Queue all is
    // then tapped on the same screen.
    for (const auto& button : { app->btnPlayAllRandom(), app->btnQueueAllRandom() }) {
        driver->Click(button);
        driver->Settle();
        // Neither button touched the queue, the index, the player or the stop button.
        EXPECT_EQ(QueueTitles(), list);
        EXPECT_EQ(app->model.currentIndex.load(), 0);
        EXPECT_EQ(app->model.player.load(), playing);
        EXPECT_FALSE(playing->disposed);
        EXPECT_TRUE(driver->IsEnabled(app->btnStop()));
        // Appending nothing harms nothing, so Queue all returns as ever; Play all has nothing
        // to play and stays.
        if (button == app->btnQueueAllRandom())
            EXPECT_TRUE(driver->WaitFor([&] { return OnQueueScreen(); }, WaitLimit));
        else
            EXPECT_FALSE(OnQueueScreen());
    }
}

TEST_F(RandomListScreenTest, TheRowMenuPlaysNowOrAdds)
{
    OpenRandomList();
    ASSERT_NO_FATAL_FAILURE(Request({ "", "", "", "5" }));
    auto list = ResultTitles();
    ASSERT_EQ(list.size(), 5u);

    // A row tap only deselects the row.
    driver->TapRow(Table(), NSIndexPath::indexPathForRow(1, 0));
    // A plain tap leaves no row selected and opens no alert.
    EXPECT_FALSE(driver->Run([&] { return Table()->indexPathForSelectedRow().has_value(); }));
    EXPECT_FALSE(AlertMessage());

    auto menu = [&](int row, const std::string& button) {
        // The accessory button opens the menu, whose message is the row's title.
        driver->TapAccessoryButton(Table(), NSIndexPath::indexPathForRow(row, 0));
        ASSERT_EQ(AlertMessage(), list[static_cast<std::size_t>(row)]);
        auto buttons = driver->Run([] {
            auto alert = UIAlertView::VisibleAlert();
            std::vector<std::string> titles;
            for (int i = 0; i < alert->numberOfButtons(); ++i)
                titles.push_back(alert->buttonTitleAtIndex(i));
            return titles;
        });
        // Three buttons, in this order: cancel, play now and add to queue.
        EXPECT_EQ(buttons,
            (std::vector<std::string> { std::string(CancelButtonTitle), std::string(PlayNowTitle),
                std::string(AddToQueueTitle) }));
        EXPECT_TRUE(driver->AnswerAlert(button));
        // Waits until the table takes touches again, which marks the end of the chosen action.
        ASSERT_TRUE(driver->WaitFor(
            [&] { return driver->Run([&] { return Table()->isUserInteractionEnabled(); }); },
            WaitLimit));
        driver->Settle();
    };

    // Two entries are queued first, so both additions and the replacement show.
    FillQueue(2);
    menu(1, std::string(CancelButtonTitle));
    // Cancel leaves the queue as it was.
    EXPECT_EQ(QueueTitles().size(), 2u);

    // Adding puts the row's song at the end of the queue without a stream request.
    menu(3, std::string(AddToQueueTitle));
    ASSERT_EQ(QueueTitles().size(), 3u);
    EXPECT_EQ(QueueTitles().back(), list[3]);
    EXPECT_EQ(Requests(*server, "stream"), 0) << "adding leaves playback alone";

    // Play now replaces the whole queue with that one song and requests its stream, the first
    // stream request in this test.
    menu(2, std::string(PlayNowTitle));
    EXPECT_EQ(QueueTitles(), std::vector<std::string> { list[2] });
    ASSERT_TRUE(driver->WaitFor([&] { return Requests(*server, "stream") == 1; }, WaitLimit));
    EXPECT_TRUE(driver->WaitFor([&] { return app->model.player.load() != nullptr; }, WaitLimit));
}

} // namespace
