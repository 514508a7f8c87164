// The now-playing screens in the launched program against the fixture music server: what a
// started track shows, the reveal of the track information, the once-a-second refresh, the seek
// slider, the favourite mark, the information panel and the button images of launch.

#include "screens/NowPlaying.h"
#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/Pictures.h"
#include "fixtures/ServerReplies.h"
#include "fixtures/TestServer.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/StartRequest.h"
#include "playback/StopDisplay.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"
#include "screens/Alerts.h"
#include "screens/CoverArt.h"
#include "screens/NowPlayingScreen.h"
#include "screens/NowPlayingTableViewDataSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;
using namespace std::chrono_literals;

namespace {

using Player = std::shared_ptr<StreamingPlayback>;

using fixtures::Get;

using fixtures::Elements;

// An attribute's text with the XML escapes the fixture server writes resolved.
std::string Attribute(const std::map<std::string, std::string>& values, const std::string& name)
{
    auto it = values.find(name);
    if (it == values.end())
        return {};
    std::string text = it->second;
    // A missing attribute yields an empty string instead of an exception, so optional attributes
    // such as genre, year or coverArt just come back empty.
    for (const auto& [escape, character] :
        std::vector<std::pair<std::string, std::string>> { { "&quot;", "\"" }, { "&apos;", "'" },
            { "&lt;", "<" }, { "&gt;", ">" }, { "&amp;", "&" } }) {
        // After each replacement the search resumes just past the inserted character, so replaced
        // text is never scanned again. For example, in "a&lt;b&lt;" the first hit at 1 gives
        // "a<b&lt;", and the next search starts at 2 and finds the second escape at 3.
        for (std::size_t at = text.find(escape); at != std::string::npos;
             at = text.find(escape, at + character.size()))
            text.replace(at, escape.size(), character);
    }
    return text;
}

using fixtures::BundlePicture;
using fixtures::Picture;

// Each test gets a fresh fixture server and an app launched and signed in against it. It uses the
// base's server, app, driver and home members. The songs are read from the server before launch so
// that every test can build queue entries from them.
class NowPlayingTest : public fixtures::LaunchedAgainstServer {
protected:
    void SetUp() override
    {
        // The server must exist before FindSongs queries it and before LaunchWithAccount starts
        // the app.
        server.emplace();
        FindSongs();
        // Tests use indices 0 to 2 directly, so at least three long songs are needed. A fatal
        // failure here returns before the launch, and the test body is then skipped.
        ASSERT_GE(longSongs.size(), 3u);

        LaunchWithAccount();
    }

    // The library's songs of 20 s and more, with everything the server says about them.
    void FindSongs()
    {
        // Walks the index to each artist's folder, then to each album's folder, making one request
        // per folder. Only children of the album level are taken as songs.
        for (const auto& artist : Elements(Get(server->Address("index")), "artist")) {
            for (const auto& album :
                Elements(Get(server->Address("folder", artist.at("id"))), "child"))
                for (const auto& song :
                    Elements(Get(server->Address("folder", album.at("id"))), "child")) {
                    // Skips directories and songs under 20 s. at() throws when isDir or duration
                    // is absent, and stoi throws on a non-numeric duration.
                    if (song.at("isDir") != "false" || std::stoi(song.at("duration")) < 20)
                        continue;
                    longSongs.push_back(song);
                }
            // The count is checked once per artist, not per song, so the list can end up holding
            // more than three songs.
            if (longSongs.size() >= 3)
                return;
        }
    }

    // A queue entry of its own (a fresh entryId) for the song.
    std::shared_ptr<NavItem> Entry(std::size_t song) const
    {
        // The index wraps over the found songs. For example, with three songs, Entry(10) uses song
        // 1, so a long queue can hold the same song in several entries.
        const auto& values = longSongs.at(song % longSongs.size());
        // Fields are read through Attribute, so escaped characters match the unescaped text the
        // labels show. bitRate and duration go through stoi and must be present and numeric.
        auto entry = std::make_shared<NavItem>(Attribute(values, "title"), Attribute(values, "id"));
        entry->isFolder = false;
        entry->artist = Attribute(values, "artist");
        entry->album = Attribute(values, "album");
        entry->genre = Attribute(values, "genre");
        entry->coverId = Attribute(values, "coverArt");
        entry->year = Attribute(values, "year");
        entry->bitRate = std::stoi(Attribute(values, "bitRate"));
        entry->durationSeconds = std::stoi(Attribute(values, "duration"));
        return entry;
    }

    // The vector is taken by value, so it can be copied into queued first and then moved into the
    // model. Moving before copying would leave queued empty.
    void SetQueue(std::vector<std::shared_ptr<NavItem>> entries)
    {
        queued = entries;
        {
            // The queue's items are replaced under its monitor, so no other thread holding that
            // lock sees the list mid-assignment. The table refresh runs after the lock is
            // released.
            std::lock_guard lock(app->model.queue->monitor);
            app->model.queue->items = std::move(entries);
        }
        app->RefreshQueueTable(false);
    }

    // Loads the current player atomically; it is null when nothing has been set as current.
    Player Current() const { return app->model.player.load(); }

    // Matches on entryId rather than song id, so two entries of one song are told apart. It also
    // requires the player to have started and not be disposed. Returns false after 60 s.
    bool WaitUntilPlaying(const std::shared_ptr<NavItem>& entry)
    {
        return driver->WaitFor(
            [&] {
                auto now = Current();
                return now && now->item && now->item->entryId == entry->entryId && now->started
                    && !now->disposed;
            },
            60s);
    }

    // Waits for a tick of the progress display: the buffer label gets a mark that only a tick
    // replaces (the stream worker leaves it alone once the track streams).
    bool WaitForTicks(int count)
    {
        // Each round writes the mark on the UI thread and then waits up to 30 s for something else
        // to replace it. The rounds run one after another, so count rounds need at least count
        // ticks. Returns false at the first timeout.
        for (int i = 0; i < count; ++i) {
            driver->Run([&] { app->lblBuffer()->setText(std::string("tick mark")); });
            if (!driver->WaitFor([&] { return app->lblBuffer()->text() != "tick mark"; }, 30s))
                return false;
        }
        return true;
    }

    std::string TextOf(Ref<UILabel> (AppDelegate::*outlet)() const)
    {
        return driver->Run([&] { return ((*app).*outlet)()->text().value_or("<none>"); });
    }

    // Reads the frame on the UI thread, where the views are changed.
    CGRect QueueViewFrame()
    {
        return driver->Run([&] { return app->vwQueueAndControls()->frame(); });
    }

    // Attribute maps of the long songs in the order FindSongs met them; Entry indexes into this
    // list.
    std::vector<std::map<std::string, std::string>> longSongs;
    // The entries last handed to SetQueue, kept so tests can compare what the screens show with
    // what was queued.
    std::vector<std::shared_ptr<NavItem>> queued;
};

TEST_F(NowPlayingTest, AStartedTrackFillsBothScreens)
{
    std::vector<std::shared_ptr<NavItem>> entries;
    for (std::size_t i = 0; i < 3; ++i)
        entries.push_back(Entry(i));
    SetQueue(entries);
    // The middle of three entries is started, so lblTrack2 must read "2/3": a 1-based position
    // over the queue length.
    const auto& shown = queued[1];
    // A zero bit rate would make the track-info and bitrate checks pass without showing that a
    // real rate gets through.
    ASSERT_GT(shown->bitRate, 0);

    app->StartTrack({ .index = 1 });
    ASSERT_TRUE(WaitUntilPlaying(shown));
    // The labels are filled after playback starts, so the test waits for the title, which carries
    // TitleSuffix, before reading the rest.
    ASSERT_TRUE(driver->WaitFor(
        [&] { return app->lblTrackTitle()->text() == shown->title + std::string(TitleSuffix); }));

    EXPECT_EQ(TextOf(&AppDelegate::lblArtist), shown->artist);
    EXPECT_EQ(TextOf(&AppDelegate::lblAlbum), shown->album);
    // The watermark shows the bare title, without the suffix the main title gets.
    EXPECT_EQ(TextOf(&AppDelegate::lblWatermark), shown->title);
    EXPECT_EQ(TextOf(&AppDelegate::lblTrackInfo), TrackInfoText(shown->bitRate, shown->genre));
    EXPECT_EQ(TextOf(&AppDelegate::lblTitle2), shown->title);
    EXPECT_EQ(TextOf(&AppDelegate::lblArtist2), shown->artist);
    EXPECT_EQ(TextOf(&AppDelegate::lblAlbum2), shown->album);
    EXPECT_EQ(TextOf(&AppDelegate::lblGenre2), shown->genre);
    EXPECT_EQ(TextOf(&AppDelegate::lblYear2), shown->year);
    EXPECT_EQ(TextOf(&AppDelegate::lblBitrate2),
        std::to_string(shown->bitRate) + std::string(BitrateSuffix));
    EXPECT_EQ(TextOf(&AppDelegate::lblTrack2), "2/3");
    EXPECT_EQ(TextOf(&AppDelegate::lblTotalTime2), MinutesSecondsText(shown->durationSeconds));
    EXPECT_EQ(Current()->durationSeconds, shown->durationSeconds);

    driver->Run([&] {
        EXPECT_FALSE(app->lblTimeLabel()->isHidden());
        // While a track plays, the toolbar's play item carries ButtonImage1.
        EXPECT_EQ(Picture(app->btnPlay()->image()), BundlePicture(ButtonImage1));
        // The title keeps its font and is as wide as its text and the padding; its scroll view
        // scrolls over all of it.
        const auto title = app->lblTrackTitle();
        const CGSize text = sizeWithFont(title->text(), title->font());
        EXPECT_FALSE(title->adjustsFontSizeToFitWidth());
        // Fifteen points are added to the measured text width. The origin stays at 0 so the scroll
        // view starts at the title's first character.
        EXPECT_DOUBLE_EQ(title->frame().size.width, text.width + 15);
        EXPECT_DOUBLE_EQ(title->frame().origin.x, 0);
        EXPECT_DOUBLE_EQ(app->scrollviewTitleTrack()->contentSize().width, text.width + 15);
        // A fitted label is its text's size, and so is its scroll view's content.
        const auto album2 = app->lblAlbum2();
        // The expected width is whatever the label itself reports as its fitted size, so the check
        // holds for any font metrics.
        EXPECT_DOUBLE_EQ(album2->frame().size.width, album2->sizeThatFits(CGSizeMake(1, 1)).width);
        EXPECT_DOUBLE_EQ(
            app->svAlbum2()->contentSize().width, album2->sizeThatFits(CGSizeMake(1, 1)).width);
    });
}

TEST_F(NowPlayingTest, ABitRateInBitsPerSecondIsShownInKilobitsAndKeptAsReceived)
{
    // The server is switched to report bit rates in bits per second. The songs are read again
    // because their attributes now differ from those found in SetUp.
    server->Set("bits-per-second=1");
    longSongs.clear();
    FindSongs();
    auto entry = Entry(0);
    const std::int32_t received = entry->bitRate;
    // A value above MaxKilobitRate cannot be a kilobit rate; this is the case where the app must
    // convert.
    ASSERT_GT(received, MaxKilobitRate);
    SetQueue({ entry });

    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(entry));
    ASSERT_TRUE(driver->WaitFor(
        [&] { return app->lblTrackTitle()->text() == entry->title + std::string(TitleSuffix); }));
    // Rounds to the nearest kilobit. For example, 128500 gives (128500 + 500) / 1000 = 129, while
    // 128499 gives 128.
    const std::string kilobits = std::to_string((received + 500) / 1000);
    EXPECT_EQ(TextOf(&AppDelegate::lblBitrate2), kilobits + std::string(BitrateSuffix));
    // rfind with a start of 0 matches only at the beginning, so this checks that the track info
    // starts with the prefixed kilobit rate.
    EXPECT_EQ(TextOf(&AppDelegate::lblTrackInfo)
                  .rfind(std::string(BitratePrefix) + kilobits + std::string(BitrateSuffix), 0),
        0u)
        << TextOf(&AppDelegate::lblTrackInfo);
    // The model's current item keeps the rate as received; only the displayed text is converted.
    EXPECT_EQ(app->model.currentItem.load()->bitRate, received);
}

TEST_F(NowPlayingTest, TheTrackInformationIsUncoveredOnceAndCoveredAgainByAStop)
{
    std::vector<std::shared_ptr<NavItem>> entries;
    // Twelve entries, so row 10 lies below the table's first screen and starting it must scroll
    // the queue table.
    for (std::size_t i = 0; i < 12; ++i)
        entries.push_back(Entry(i));
    SetQueue(entries);
    const CGRect idle = QueueViewFrame();
    ASSERT_DOUBLE_EQ(idle.origin.y, 0);
    // The frame expected once the information is uncovered is pushed down by TrackInfoRevealPoints
    // and 107 points shorter than the idle frame.
    const CGRect revealed
        = CGRectMake(0, TrackInfoRevealPoints, idle.size.width, idle.size.height - 107);
    // Compares the whole rectangle, so it only holds after both the move and the shortening.
    auto isRevealed = [&] { return app->vwQueueAndControls()->frame() == revealed; };

    app->StartTrack({ .index = 10 });
    ASSERT_TRUE(WaitUntilPlaying(queued[10]));
    // Moved down at once, shortened when the animation has stopped.
    ASSERT_TRUE(driver->WaitFor(isRevealed, 30s));
    driver->Run([&] {
        EXPECT_DOUBLE_EQ(app->vwTrackInfo()->alpha(), 1);
        EXPECT_GT(app->tblQueue()->contentOffset().y, 0) << "scrolled to the current row";
    });

    // The next track finds the area uncovered: nothing moves again.
    driver->Run([&] { app->OnSkipNextTouched(nullptr); });
    // The shown entry changes at once, before its track starts after the delay.
    EXPECT_EQ(TextOf(&AppDelegate::lblTrackTitle), queued[11]->title + std::string(TitleSuffix));
    // The last of twelve entries, index 11, is shown 1-based as "12/12".
    EXPECT_EQ(TextOf(&AppDelegate::lblTrack2), "12/12");
    ASSERT_TRUE(WaitUntilPlaying(queued[11]));
    // One tick gives the display a chance to move the frame again before the frame is checked.
    ASSERT_TRUE(WaitForTicks(1));
    EXPECT_TRUE(driver->Run(isRevealed));

    // Stopping must undo the reveal: the frame goes back to idle and the information view's alpha
    // goes to 0.
    app->StopPlayback(false);
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            return app->vwQueueAndControls()->frame() == idle && app->vwTrackInfo()->alpha() == 0;
        },
        30s));
}

TEST_F(NowPlayingTest, TheEntryFetchedAheadIsShownWhenItTakesOver)
{
    // The cache limit is set on the UI thread before the start. The test then waits for the
    // next-player slot to hold the second entry.
    driver->Run([&] { app->model.cacheLimitGb = 1; });
    SetQueue({ Entry(0), Entry(1) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            auto ahead = app->model.nextPlayer.load();
            return ahead && ahead->item && ahead->item->entryId == queued[1]->entryId;
        },
        60s));
    // The fetched player is captured so the takeover is checked by object identity, not merely by
    // the entry it holds.
    const Player fetched = app->model.nextPlayer.load();
    ASSERT_TRUE(driver->WaitFor([&] { return Current() == fetched; }, 60s));
    // The display follows right after the players swap.
    EXPECT_TRUE(driver->WaitFor([&] {
        return app->lblTrackTitle()->text() == queued[1]->title + std::string(TitleSuffix);
    }));
    EXPECT_EQ(TextOf(&AppDelegate::lblArtist2), queued[1]->artist);
    EXPECT_EQ(TextOf(&AppDelegate::lblTrack2), "2/2");
    // The duration comes along with the player fetched ahead, rather than being left at a default.
    EXPECT_EQ(fetched->durationSeconds, queued[1]->durationSeconds);
}

TEST_F(NowPlayingTest, TheTimesAdvanceWhilePlayingAndStandStillWhilePaused)
{
    SetQueue({ Entry(0), Entry(1) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    const int total = queued[0]->durationSeconds;

    // At least 3 s of position, so elapsed is non-zero and the remaining time differs from the
    // total.
    ASSERT_TRUE(driver->WaitFor([&] { return Current()->positionSeconds >= 3; }, 30s));
    ASSERT_TRUE(WaitForTicks(1));
    // All values are read in one Run call, so labels, slider and position are compared at the same
    // moment.
    driver->Run([&] {
        const int elapsed = Current()->positionSeconds;
        EXPECT_EQ(app->lblSongTime2()->text(), MinutesSecondsText(elapsed));
        EXPECT_EQ(app->lblRemainingTime2()->text(), RemainingText(total - elapsed));
        EXPECT_EQ(app->lblTimeLeft()->text(), ElapsedTotalText(elapsed, total));
        // The slider holds elapsed time as a fraction of the total. For example, 3 s of a 30 s
        // track is 0.1.
        EXPECT_FLOAT_EQ(app->sldSeek()->value(), float(double(elapsed) / total));
    });

    app->PlayOrPause(0);
    // Pausing is checked on both sides: the model's play state and the player's paused flag.
    ASSERT_TRUE(driver->WaitFor([&] { return app->model.playState == 2 && Current()->paused; }));
    ASSERT_TRUE(WaitForTicks(1));
    const std::string pausedAt = TextOf(&AppDelegate::lblSongTime2);
    const int position = Current()->positionSeconds;
    // Three more ticks must leave both the player's position and the elapsed label where the pause
    // left them.
    ASSERT_TRUE(WaitForTicks(3));
    EXPECT_EQ(Current()->positionSeconds, position);
    EXPECT_EQ(TextOf(&AppDelegate::lblSongTime2), pausedAt);

    app->PlayOrPause(0);
    // Resuming must move the position past the paused value within 30 s.
    ASSERT_TRUE(driver->WaitFor([&] { return Current()->positionSeconds > position; }, 30s));
}

// One tick of the display over a player set up by hand; the ticker stays idle while nothing
// plays, so only the test's own calls tick.
TEST_F(NowPlayingTest, ATickAdvancesTheShownPositionAndSetsTheSeekSlider)
{
    SetQueue({ Entry(0), Entry(1) });
    // Play state 0 means nothing was started. Per the comment above, the ticker is idle, so only
    // the explicit calls below tick.
    ASSERT_EQ(app->model.playState, 0);
    // Each row gives the player's flags and times before one tick and what the tick must leave.
    // Playing adds one second (10 → 11 of 30, slider 11/30), but the slider is enabled only when
    // fully cached. Paused keeps 10. At the end, 30 stays 30 and the value is 1. No duration
    // leaves the slider disabled at 0.01. Dragging keeps 0.7 while time advances. An unstarted or
    // disposed player is left untouched.
    struct Case {
        const char* name;
        bool started, paused, disposed, cached, dragging;
        int position, duration;
        int positionAfter;
        bool labelsWritten;
        bool sliderEnabled;
        float sliderValue; // 0.7 is the value the test leaves it at
    } cases[] = {
        { "playing a downloading track", true, false, false, false, false, 10, 30, 11, true, false,
            11.0f / 30 },
        { "playing a cached track", true, false, false, true, false, 10, 30, 11, true, true,
            11.0f / 30 },
        { "paused", true, true, false, true, false, 10, 30, 10, true, true, 10.0f / 30 },
        { "at its end", true, false, false, true, false, 30, 30, 30, true, true, 1.0f },
        { "no duration", true, false, false, true, false, 0, 0, 0, true, false, 0.01f },
        { "dragged by the user", true, false, false, true, true, 10, 30, 11, true, true, 0.7f },
        { "not started yet", false, false, false, true, false, 10, 30, 10, false, false, 0.7f },
        { "shut down", true, false, true, true, false, 10, 30, 10, false, false, 0.7f },
        { "an hour-long track", true, false, false, false, false, 3723, 3725, 3724, true, false,
            3724.0f / 3725 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A player built by hand and never streamed; its status text is what a tick copies into
        // the buffer label.
        auto shown = std::make_shared<StreamingPlayback>(true);
        shown->started = c.started;
        shown->paused = c.paused;
        shown->disposed = c.disposed;
        shown->fullyCached = c.cached;
        shown->positionSeconds = c.position;
        shown->durationSeconds = c.duration;
        shown->SetStatusText("1.2 MB");
        // Replaces the current player for this case, so the tick reads only this case's flags.
        app->model.player.store(shown);
        driver->Run([&] {
            const auto seek = app->sldSeek();
            // The slider is reset to disabled at 0.7 before each tick, so an unchanged value or
            // state shows the tick left it alone.
            seek->setEnabled(false);
            seek->setValue(0.7f);
            // Tracking stands for a drag in progress. It is reset right after the tick, so the
            // next case starts undragged.
            seek->SetTracking(c.dragging);
            app->lblSongTime2()->setText(std::string("untouched"));
            app->lblBuffer()->setText(std::string("untouched"));
            NowPlayingOf(*app).UpdateProgressDisplay();
            seek->SetTracking(false);

            EXPECT_EQ(shown->positionSeconds, c.positionAfter);
            if (c.labelsWritten) {
                EXPECT_EQ(app->lblSongTime2()->text(), MinutesSecondsText(c.positionAfter));
                EXPECT_EQ(
                    app->lblRemainingTime2()->text(), RemainingText(c.duration - c.positionAfter));
                EXPECT_EQ(
                    app->lblTimeLeft()->text(), ElapsedTotalText(c.positionAfter, c.duration));
                EXPECT_EQ(app->lblBuffer()->text(), "1.2 MB");
            } else {
                EXPECT_EQ(app->lblSongTime2()->text(), "untouched");
                EXPECT_EQ(app->lblBuffer()->text(), "untouched");
            }
            EXPECT_EQ(seek->isEnabled(), c.sliderEnabled);
            EXPECT_FLOAT_EQ(seek->value(), c.sliderValue);
        });
    }
    // The label still holds the last case's times. 3724 s is one hour, two minutes and four
    // seconds, but only the minutes within the hour and the seconds appear.
    EXPECT_EQ(TextOf(&AppDelegate::lblTimeLeft), "02:04 / 02:05") << "no hours";
    // Removes the hand-made player so it is not left as the current one.
    app->model.player.store(nullptr);
}

TEST_F(NowPlayingTest, TheNextBufferLabelShowsTheTrackFetchedAheadOrThePlaceholder)
{
    struct Case {
        const char* name;
        bool ahead, aheadDisposed;
        int repeatMode;
        std::size_t queueLength;
        std::string expected;
    } cases[] = {
        { "fetched ahead", true, false, 1, 2, "3.4 MB" },
        { "nothing ahead, repeat off", false, false, 0, 2, std::string(BufferPlaceholder) },
        { "the fetched one shut down", true, true, 0, 2, std::string(BufferPlaceholder) },
        { "repeat all over two", false, false, 2, 2, std::string(BufferPlaceholder) },
        { "repeat one keeps the copy", false, false, 1, 2, "copied" },
        { "repeat all over one keeps the copy", false, false, 2, 1, "copied" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<NavItem>> entries;
        for (std::size_t i = 0; i < c.queueLength; ++i)
            entries.push_back(Entry(i));
        SetQueue(entries);
        Player ahead;
        if (c.ahead) {
            ahead = std::make_shared<StreamingPlayback>(true);
            ahead->SetStatusText("3.4 MB");
            ahead->disposed = c.aheadDisposed;
        }
        // A null pointer is stored when the case has nothing ahead, clearing whatever the previous
        // case left.
        app->model.nextPlayer.store(ahead);
        app->model.repeatMode = c.repeatMode;
        driver->Run([&] {
            // The label is preset to "copied" so a tick that leaves it unchanged can be seen.
            app->lblNextBuffer()->setText(std::string("copied"));
            NowPlayingOf(*app).UpdateProgressDisplay();
            EXPECT_EQ(app->lblNextBuffer()->text(), c.expected);
        });
    }
    // Clears the hand-made next player at the end.
    app->model.nextPlayer.store(nullptr);
}

TEST_F(NowPlayingTest, TheSeekSliderWaitsUntilTheTrackIsCachedWhole)
{
    driver->Run([&] { app->model.cacheLimitGb = 1; });
    // One entry, so the player stays the current one until it has played.
    SetQueue({ Entry(0) });
    // A few seconds of sound, then the server holds the rest back.
    server->Set("stall-after=49152");
    app->StartTrack({ .index = 0 });
    // Waits until the server has held back the rest of the stream before checking playback.
    server->AwaitStalled();
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    // Two ticks let the slider state be set at least once after play began, while the download is
    // still incomplete.
    ASSERT_TRUE(WaitForTicks(2));
    EXPECT_FALSE(driver->IsEnabled(app->sldSeek())) << "downloading";

    // Releasing the stall lets the download finish. The slider is enabled on a later tick, so the
    // test waits up to 30 s after fullyCached flips.
    server->Release("stall-after");
    ASSERT_TRUE(driver->WaitFor([&] { return Current()->fullyCached.load(); }, 60s));
    EXPECT_TRUE(driver->WaitFor([&] { return app->sldSeek()->isEnabled(); }, 30s));
    EXPECT_TRUE(driver->Run([&] { return app->sldSeek()->isUserInteractionEnabled(); }));
}

TEST_F(NowPlayingTest, TheSmallCoverPresentsTheSecondScreenOnlyWhileAnEntryIsCurrent)
{
    SetQueue({ Entry(0), Entry(1) });
    // The queue is filled but nothing was started, so tapping the small cover must not present the
    // second screen.
    driver->Tap(driver->Run([&] { return app->btnNowPlayingCover(); }));
    EXPECT_FALSE(driver->Run([&] { return app->ncMain()->modalViewController(); }));

    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    driver->Run([&] {
        // The panel was left shown: each presentation hides it again.
        CGRect panel = app->vwInfo2()->frame();
        // The panel is moved to the shown position used elsewhere in these tests, so hiding it on
        // presentation is visible.
        panel.origin.y = 44;
        app->vwInfo2()->setFrame(panel);
    });
    driver->Tap(driver->Run([&] { return app->btnNowPlayingCover(); }));
    // Settle lets the presentation finish before the modal controller and frames are read.
    driver->Settle();
    driver->Run([&] {
        EXPECT_EQ(app->ncMain()->modalViewController(), app->vcNowPlaying2());
        EXPECT_EQ(
            app->vcNowPlaying2()->modalTransitionStyle(), UIModalTransitionStyleCrossDissolve);
        const CGRect panel = app->vwInfo2()->frame();
        EXPECT_DOUBLE_EQ(panel.origin.y, -panel.size.height);
        EXPECT_DOUBLE_EQ(panel.origin.x, 0);
        EXPECT_EQ(app->lblTrack2()->text(), "1/2");
        EXPECT_TRUE(app->btnSkipNext()->isEnabled());
        // The off mark is expected because no favourite file exists yet for this song.
        EXPECT_EQ(Picture(app->imgFavorite2()->image()), BundlePicture(FavoriteOffImage));
    });

    // Showing the playlist dismisses the second screen again.
    driver->Run([&] { app->OnShowPlaylistClicked(); });
    driver->Settle();
    EXPECT_FALSE(driver->Run([&] { return app->ncMain()->modalViewController(); }));
}

TEST_F(NowPlayingTest, ThePanelTogglesAndTheHeaderFollowsIt)
{
    SetQueue({ Entry(0), Entry(1) });
    app->StartTrack({ .index = 1 });
    ASSERT_TRUE(WaitUntilPlaying(queued[1]));
    driver->Tap(driver->Run([&] { return app->btnNowPlayingCover(); }));
    driver->Settle();

    // The header is the nav item's title view, holding four labels found by tag. With caption
    // true, only the big label shows. A missing title view or label counts as not showing.
    auto headerShows = [&](bool caption) {
        const auto header = app->navItemNowPlaying2()->titleView();
        if (!header)
            return false;
        const auto artist = header->viewWithTag(1000).As<UILabel>();
        const auto title = header->viewWithTag(1001).As<UILabel>();
        const auto album = header->viewWithTag(1002).As<UILabel>();
        const auto big = header->viewWithTag(1003).As<UILabel>();
        if (!artist || !title || !album || !big)
            return false;
        return big->isHidden() == !caption && artist->isHidden() == caption
            && title->isHidden() == caption && album->isHidden() == caption;
    };
    driver->Run([&] {
        EXPECT_TRUE(headerShows(false));
        const auto header = app->navItemNowPlaying2()->titleView();
        EXPECT_EQ(header->viewWithTag(1000).As<UILabel>()->text(), queued[1]->artist);
        EXPECT_EQ(header->viewWithTag(1001).As<UILabel>()->text(), queued[1]->title);
        EXPECT_EQ(header->viewWithTag(1002).As<UILabel>()->text(), queued[1]->album);
        EXPECT_EQ(header->viewWithTag(1003).As<UILabel>()->text(), std::string(AlertTitle));
        // The nav item's own title is empty, so only the custom title view appears.
        EXPECT_EQ(app->navItemNowPlaying2()->title(), "");
    });
    // The header view is kept to prove that later toggles reuse it rather than build a new one.
    const auto firstHeader = driver->Run([&] { return app->navItemNowPlaying2()->titleView(); });

    driver->Tap(driver->Run([&] { return app->btnNowPlaying2(); }));
    // The frame already reads 44 right after the tap, while the header labels switch only once the
    // slide has ended.
    EXPECT_DOUBLE_EQ(driver->Run([&] { return app->vwInfo2()->frame().origin.y; }), 44);
    // The header switches once the slide has ended.
    EXPECT_TRUE(driver->WaitFor([&] { return headerShows(true); }, 30s));

    driver->Tap(driver->Run([&] { return app->btnHideSongInfo(); }));
    // Hiding moves the panel's frame to -240 at once; the header switches back after the slide.
    EXPECT_DOUBLE_EQ(driver->Run([&] { return app->vwInfo2()->frame().origin.y; }), -240);
    EXPECT_TRUE(driver->WaitFor([&] { return headerShows(false); }, 30s));
    driver->Run([&] {
        EXPECT_EQ(app->navItemNowPlaying2()->titleView(), firstHeader) << "made once";
        // Still four subviews after both toggles, so switching adds no labels.
        EXPECT_EQ(app->navItemNowPlaying2()->titleView()->subviews().size(), 4u);
    });
}

TEST_F(NowPlayingTest, TheFavouriteToggleKeepsTheWholeEntryAndTheMarkFollows)
{
    SetQueue({ Entry(0), Entry(1) });
    app->StartTrack({ .index = 1 });
    ASSERT_TRUE(WaitUntilPlaying(queued[1]));
    driver->Tap(driver->Run([&] { return app->btnNowPlayingCover(); }));
    driver->Settle();
    // The favourite file is named after the song id and lives in a favorites folder under the
    // test's home.
    const fs::path file = home->Path() / "favorites" / queued[1]->id;
    // The button is captured once and tapped again after a re-presentation, so the same button
    // must keep working.
    const auto favoriteButton = driver->Run([&] { return app->btnFavorite2(); });
    auto mark = [&] { return driver->Run([&] { return Picture(app->imgFavorite2()->image()); }); };
    ASSERT_EQ(mark(), BundlePicture(FavoriteOffImage));

    driver->Tap(favoriteButton);
    // The file exists as soon as the tap returns, so the write happens within the tap's handling.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(mark(), BundlePicture(FavoriteOnImage));
    EXPECT_TRUE(driver->IsEnabled(favoriteButton));
    // The stored entry is read back and compared field by field to the queued entry, showing the
    // whole entry is written and not just its id.
    const auto stored = LoadNavItem(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, queued[1]->id);
    EXPECT_EQ(stored->title, queued[1]->title);
    EXPECT_EQ(stored->album, queued[1]->album);
    EXPECT_EQ(stored->genre, queued[1]->genre);
    EXPECT_EQ(stored->durationSeconds, queued[1]->durationSeconds);

    // The next presentation and the next track change read the file again.
    driver->Run([&] { app->OnShowPlaylistClicked(); });
    driver->Settle();
    // The mark is cleared so that after presenting again, the on image can only have come from
    // reading the file.
    driver->Run([&] { app->imgFavorite2()->setImage(nullptr); });
    driver->Tap(driver->Run([&] { return app->btnNowPlayingCover(); }));
    driver->Settle();
    EXPECT_EQ(mark(), BundlePicture(FavoriteOnImage));

    // A second tap removes the file and turns the mark off, and the button stays enabled.
    driver->Tap(favoriteButton);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(mark(), BundlePicture(FavoriteOffImage));
    EXPECT_TRUE(driver->IsEnabled(favoriteButton));
}

TEST_F(NowPlayingTest, LaunchGivesEveryButtonItsOwnIconAndNoTitle)
{
    driver->Run([&] {
        EXPECT_EQ(Picture(app->imgNowPlayingCover()->image()), BundlePicture(IdleCoverImage));
        EXPECT_EQ(
            Picture(app->imgReflectionEffect()->image()), BundlePicture(ReflectionOverlayImage));
        EXPECT_FALSE(Picture(app->imgWatermark()->image()).empty());

        // Collects each button's picture data by name, so every pair can be compared afterwards.
        std::vector<std::pair<const char*, std::vector<std::uint32_t>>> icons;
        for (const auto& [name, item] : std::vector<std::pair<const char*, Ref<UIBarButtonItem>>> {
                 { "btnStop", app->btnStop() }, { "btnPlay", app->btnPlay() },
                 { "btnRepeat", app->btnRepeat() }, { "btnShuffle", app->btnShuffle() },
                 { "btnEdit", app->btnEdit() }, { "btnArtists", app->btnArtists() },
                 { "btnPlaylists", app->btnPlaylists() }, { "btnSearch", app->btnSearch() },
                 { "btnClearQueue", app->btnClearQueue() },
                 { "btnShowPlaylist", app->btnShowPlaylist() },
                 { "btnSettings", app->btnSettings() } }) {
            SCOPED_TRACE(name);
            // Toolbar items carry an image and an empty title.
            EXPECT_EQ(item->title(), "");
            icons.emplace_back(name, Picture(item->image()));
        }
        for (const auto& [name, button] : std::vector<std::pair<const char*, Ref<UIButton>>> {
                 { "btnSkipNext", app->btnSkipNext() },
                 { "btnSkipPrevious", app->btnSkipPrevious() },
                 { "btnPause2", app->btnPause2() } }) {
            SCOPED_TRACE(name);
            EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
            icons.emplace_back(name, Picture(button->imageForState(UIControlStateNormal)));
        }
        // Every picture must be non-empty and differ from every other. With 11 toolbar items and 3
        // buttons, that is 14 pictures and 91 pair comparisons.
        for (std::size_t i = 0; i < icons.size(); ++i) {
            EXPECT_FALSE(icons[i].second.empty()) << icons[i].first;
            for (std::size_t j = i + 1; j < icons.size(); ++j)
                EXPECT_NE(icons[i].second, icons[j].second)
                    << icons[i].first << " " << icons[j].first;
        }
        // The screen's repeat and shuffle buttons share the toolbar's pictures.
        EXPECT_EQ(Picture(app->btnRepeat2()->imageForState(UIControlStateNormal)),
            Picture(app->btnRepeat()->image()));
        EXPECT_EQ(Picture(app->btnShuffle2()->imageForState(UIControlStateNormal)),
            Picture(app->btnShuffle()->image()));
        EXPECT_EQ(app->btnRepeat2()->titleForState(UIControlStateNormal), "");
        // At launch, repeat shows its off picture.
        EXPECT_EQ(Picture(app->btnRepeat()->image()), BundlePicture(RepeatOffImage));
    });
}

} // namespace
