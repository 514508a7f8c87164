// The transport buttons, the stop display, repeat and shuffle, and the audio session's events, in
// the launched program with a queue restored from its file.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/Pictures.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/MPVolumeView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/PlaybackController.h"
#include "playback/PlayerTestSupport.h"
#include "playback/StopDisplay.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"
#include "screens/Alerts.h"
#include "screens/CoverArt.h"
#include "screens/NowPlayingScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace platform;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<NavItem> Song(const std::string& title, const std::string& id)
{
    auto song = std::make_shared<NavItem>(title, id);
    song->isFolder = false;
    song->artist = "Artist " + title;
    song->album = "Album " + title;
    return song;
}

using fixtures::BundlePicture;
using fixtures::Picture;

bool SameFrame(CGRect a, CGRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

class TransportTest : public testing::Test {
protected:
    void SetUp() override { home.emplace("calyxo-transport"); }

    void TearDown() override { fixtures::EndProgram(driver, app); }

    // Launches with entries "0" .. "count-1" in the queue file.
    void Launch(int count)
    {
        std::vector<std::shared_ptr<NavItem>> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(Song(std::to_string(i), "t" + std::to_string(i)));
        if (!entries.empty())
            SaveQueue(entries, QueueFile);
        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
    }

    std::vector<std::shared_ptr<NavItem>> Queue()
    {
        std::lock_guard lock(app->model.queue->monitor);
        return app->model.queue->items;
    }

    std::optional<fixtures::TemporaryHome> home;
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
};

// ---- Button images ----

TEST_F(TransportTest, EachButtonImageNumberHasItsOwnPictureAndOtherNumbersChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    // From the test's thread, as a worker calls it: the change is made on the main thread and
    // is there when the call returns.
    std::set<std::vector<std::uint32_t>> seen;
    for (int number : { 0, 1, 6, 7, 8 }) {
        SCOPED_TRACE(number);
        PlaybackOf(*app).SetButtonImage(app->btnPlay(), number);
        auto shown = Picture(driver->Run([&] { return app->btnPlay()->image(); }));
        EXPECT_EQ(shown, BundlePicture(*ButtonImageName(number)));
        EXPECT_TRUE(seen.insert(shown).second) << "two numbers show the same picture";

        PlaybackOf(*app).SetPauseButtonImage(number);
        EXPECT_EQ(Picture(driver->Run(
                      [&] { return app->btnPause2()->imageForState(UIControlStateNormal); })),
            shown);
    }

    const UIImageRef playBefore = driver->Run([&] { return app->btnPlay()->image(); });
    const UIImageRef pauseBefore
        = driver->Run([&] { return app->btnPause2()->imageForState(UIControlStateNormal); });
    for (int number : { 3, -1, 2, 5, 9 }) {
        SCOPED_TRACE(number);
        PlaybackOf(*app).SetButtonImage(app->btnPlay(), number);
        PlaybackOf(*app).SetPauseButtonImage(number);
        EXPECT_EQ(driver->Run([&] { return app->btnPlay()->image(); }), playBefore);
        EXPECT_EQ(
            driver->Run([&] { return app->btnPause2()->imageForState(UIControlStateNormal); }),
            pauseBefore);
    }
}

struct TransportCase {
    const char* name;
    bool enable; // EnableTransport, else DisableTransport
    bool prefetch;
    int playState;
    bool startEnabled; // all six buttons before the call
    bool playEnabledAfter; // btnPlay, btnShuffle, btnSkipNext, btnPause2, btnSkipPrevious
    bool stopEnabledAfter;
    bool playingImages; // btnPlay shows image 1 and btnPause2 image 7 afterwards
};

// The start worker disables the transport before a start and enables it at its end; a start that
// fetches ahead leaves the buttons to the track that plays.
TEST_F(TransportTest, StartsDisableAndEnableTheTransportUnlessTheyFetchAhead)
{
    const TransportCase cases[] = {
        { "disable", false, false, 1, true, false, true, false },
        { "disable, fetching ahead", false, true, 1, true, true, true, false },
        { "enable while playing", true, false, 1, false, true, true, true },
        { "enable while playing, fetching ahead", true, true, 1, false, false, false, false },
        { "enable while paused", true, false, 2, false, true, true, false },
        { "enable while stopped", true, false, 0, false, true, true, false },
    };
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    const UIImageRef marker = UIImage::imageNamed(RepeatOffImage);
    for (const TransportCase& c : cases) {
        SCOPED_TRACE(c.name);
        driver->Run([&] {
            for (const auto& item : { app->btnStop(), app->btnPlay(), app->btnShuffle() })
                item->setEnabled(c.startEnabled);
            for (const auto& button :
                { app->btnSkipNext(), app->btnPause2(), app->btnSkipPrevious() })
                button->setEnabled(c.startEnabled);
            app->btnPlay()->setImage(marker);
            app->btnPause2()->setImage(marker, UIControlStateNormal);
            app->model.playState = c.playState;
            if (c.enable)
                PlaybackOf(*app).EnableTransport(c.prefetch);
            else
                PlaybackOf(*app).DisableTransport(c.prefetch);
        });
        EXPECT_EQ(driver->IsEnabled(app->btnStop()), c.stopEnabledAfter);
        EXPECT_EQ(driver->IsEnabled(app->btnPlay()), c.playEnabledAfter);
        EXPECT_EQ(driver->IsEnabled(app->btnShuffle()), c.playEnabledAfter);
        EXPECT_EQ(driver->IsEnabled(app->btnSkipNext()), c.playEnabledAfter);
        EXPECT_EQ(driver->IsEnabled(app->btnPause2()), c.playEnabledAfter);
        EXPECT_EQ(driver->IsEnabled(app->btnSkipPrevious()), c.playEnabledAfter);
        const auto play = Picture(driver->Run([&] { return app->btnPlay()->image(); }));
        const auto pause = Picture(
            driver->Run([&] { return app->btnPause2()->imageForState(UIControlStateNormal); }));
        EXPECT_EQ(play, c.playingImages ? BundlePicture(ButtonImage1) : Picture(marker));
        EXPECT_EQ(pause, c.playingImages ? BundlePicture(ButtonImage7) : Picture(marker));
    }
}

// ---- Launch ----

std::vector<std::shared_ptr<MPVolumeView>> VolumeSliders(const Ref<UIView>& view)
{
    std::vector<std::shared_ptr<MPVolumeView>> sliders;
    for (const auto& subview : view->subviews())
        if (auto slider = std::dynamic_pointer_cast<MPVolumeView>(subview))
            sliders.push_back(slider);
    return sliders;
}

TEST_F(TransportTest, LaunchPutsAVolumeSliderOnTheToolbarAndInFrontOnTheSecondScreen)
{
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    driver->Run([&] {
        const auto toolbar = VolumeSliders(app->tbPlaybackControl());
        ASSERT_EQ(toolbar.size(), 1u);
        EXPECT_TRUE(SameFrame(toolbar[0]->frame(),
            CGRectMake(210, 9, 100, app->tbPlaybackControl()->frame().size.height)));

        const Ref<UIView> screen = app->vcNowPlaying2()->view();
        const auto second = VolumeSliders(screen);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_TRUE(SameFrame(second[0]->frame(), CGRectMake(20, 420, 280, 40)));
        EXPECT_EQ(screen->subviews().back(), second[0]) << "in front of the screen's other views";
    });
}

TEST_F(TransportTest, LaunchSetsTheAudioSessionUpForMediaPlayback)
{
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    ASSERT_EQ(AudioSessionGetProperty(AudioSessionPropertyAudioCategory, &size, &value), 0);
    EXPECT_EQ(value, AudioSessionCategoryMediaPlayback);
    value = 1;
    ASSERT_EQ(AudioSessionGetProperty(AudioSessionPropertyOverrideAudioRoute, &size, &value), 0);
    EXPECT_EQ(value, AudioSessionOverrideAudioRouteNone);
}

// ---- The stop display ----

class StopDisplayTest : public TransportTest {
protected:
    // What the queue screen and the second screen look like while a track is shown: the queue
    // view moved down and shortened to uncover the track information.
    void ShowTrack()
    {
        driver->Run([&] {
            app->lblTrackTitle()->setText("Title");
            app->lblArtist()->setText("Artist");
            app->lblAlbum()->setText("Album");
            app->lblTrackInfo()->setText("Info");
            app->lblWatermark()->setText("Watermark");
            app->lblWatermark()->setAlpha(1);
            app->lblTimeLeft()->setText("-1:23");
            shownCover = UIImage::imageNamed(RepeatAllImage);
            app->imgNowPlayingCover()->setImage(shownCover);
            largeCover = UIImage::imageNamed(RepeatOneImage);
            app->imgNowPlaying2()->setImage(largeCover);
            idleFrame = app->vwQueueAndControls()->frame();
            CGRect revealed = idleFrame;
            revealed.origin.y += TrackInfoRevealPoints;
            revealed.size.height -= TrackInfoRevealPoints;
            app->vwQueueAndControls()->setFrame(revealed);
            app->vwTrackInfo()->setAlpha(1);
            NowPlayingOf(*app).SetShownCoverId("cover-1");
        });
    }

    std::string Text(const Ref<UILabel>& label)
    {
        return driver->Run([&] { return label->text().value_or(""); });
    }

    UIImageRef shownCover;
    UIImageRef largeCover;
    CGRect idleFrame {};
};

TEST_F(StopDisplayTest, AStopThatStaysOnScreenLeavesLabelsCoverAndLayout)
{
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    ShowTrack();
    const CGRect revealed = driver->Run([&] { return app->vwQueueAndControls()->frame(); });
    driver->Run([&] { NowPlayingOf(*app).ResetStopDisplay(true); });

    EXPECT_EQ(Text(app->lblTrackTitle()), "Title");
    EXPECT_EQ(Text(app->lblArtist()), "Artist");
    EXPECT_EQ(Text(app->lblAlbum()), "Album");
    EXPECT_EQ(Text(app->lblTrackInfo()), "Info");
    EXPECT_EQ(Text(app->lblWatermark()), "Watermark");
    EXPECT_EQ(Text(app->lblTimeLeft()), "-1:23");
    driver->Run([&] {
        EXPECT_EQ(app->imgNowPlayingCover()->image(), shownCover);
        EXPECT_EQ(app->imgNowPlaying2()->image(), largeCover);
        EXPECT_TRUE(SameFrame(app->vwQueueAndControls()->frame(), revealed));
        EXPECT_EQ(app->vwTrackInfo()->alpha(), 1);
    });
    EXPECT_EQ(driver->Run([&] { return NowPlayingOf(*app).ShownCoverId(); }), "cover-1");
}

TEST_F(StopDisplayTest, AFullStopEmptiesTheDisplayAndCoversTheTrackInformationAgain)
{
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    ShowTrack();
    const CGRect revealed = driver->Run([&] { return app->vwQueueAndControls()->frame(); });
    driver->Run([&] { NowPlayingOf(*app).ResetStopDisplay(false); });

    for (const auto& label :
        { app->lblTrackTitle(), app->lblArtist(), app->lblAlbum(), app->lblTrackInfo() })
        EXPECT_EQ(Text(label), "");
    EXPECT_EQ(Text(app->lblWatermark()), AlertTitle);
    EXPECT_EQ(Text(app->lblTimeLeft()), StoppedTimeText);
    driver->Run([&] {
        EXPECT_DOUBLE_EQ(app->lblWatermark()->alpha(), 0.12);

        // The small cover flips over to the idle picture.
        EXPECT_EQ(Picture(app->imgNowPlayingCover()->image()), BundlePicture(IdleCoverImage));
        const auto& flip = app->imgNowPlayingCover()->transitionState();
        ASSERT_TRUE(flip.has_value());
        EXPECT_EQ(flip->transition, UIViewAnimationTransitionFlipFromRight);
        EXPECT_TRUE(flip->cache);
        EXPECT_EQ(flip->duration, std::chrono::duration_cast<Clock::duration>(0.5s));

        // The large cover shows no cover, and the stopped track's bitmap is gone.
        EXPECT_EQ(Picture(app->imgNowPlaying2()->image()), BundlePicture(NoCoverImage));
        EXPECT_TRUE(Picture(largeCover).empty());

        // The queue view is back at the top at its full height, sliding up over a second from
        // where it was, while the track information fades out.
        EXPECT_TRUE(SameFrame(app->vwQueueAndControls()->frame(), idleFrame));
        const auto& slide = app->vwQueueAndControls()->animationState();
        ASSERT_TRUE(slide.has_value());
        EXPECT_EQ(slide->fromFrame.origin.y, revealed.origin.y);
        EXPECT_EQ(slide->fromFrame.size.height, idleFrame.size.height);
        EXPECT_EQ(slide->duration, std::chrono::duration_cast<Clock::duration>(1s));
        EXPECT_EQ(app->vwTrackInfo()->alpha(), 0);
    });
    EXPECT_EQ(driver->Run([&] { return NowPlayingOf(*app).ShownCoverId(); }), "");
}

// A stop before any track was shown has no track information to cover: the queue view keeps its
// place and height, however often it happens.
TEST_F(StopDisplayTest, StopsWithoutATrackShownKeepTheLayout)
{
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    const CGRect before = driver->Run([&] { return app->vwQueueAndControls()->frame(); });
    driver->Run([&] {
        NowPlayingOf(*app).ResetStopDisplay(false);
        NowPlayingOf(*app).ResetStopDisplay(false);
    });
    EXPECT_TRUE(SameFrame(driver->Run([&] { return app->vwQueueAndControls()->frame(); }), before));
}

// ---- Repeat and shuffle ----

TEST_F(TransportTest, RepeatCyclesThroughThreeModesWithTheirImagesOnBothButtons)
{
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    struct Step {
        bool second; // the second screen's button, else the toolbar's
        int mode;
        std::string_view image;
    };
    const Step steps[] = {
        { false, 1, RepeatOneImage },
        { true, 2, RepeatAllImage },
        { false, 0, RepeatOffImage },
        { true, 1, RepeatOneImage },
    };
    std::set<std::vector<std::uint32_t>> pictures;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        if (step.second)
            driver->Tap(app->btnRepeat2());
        else
            driver->Click(app->btnRepeat());
        EXPECT_EQ(app->model.repeatMode, step.mode);
        const auto toolbar = Picture(driver->Run([&] { return app->btnRepeat()->image(); }));
        const auto second = Picture(
            driver->Run([&] { return app->btnRepeat2()->imageForState(UIControlStateNormal); }));
        EXPECT_EQ(toolbar, BundlePicture(step.image));
        EXPECT_EQ(second, toolbar);
        pictures.insert(toolbar);
    }
    EXPECT_EQ(pictures.size(), 3u);

    // A mode the buttons don't know stays as it is.
    const UIImageRef before = driver->Run([&] { return app->btnRepeat()->image(); });
    app->model.repeatMode = 7;
    driver->Click(app->btnRepeat());
    EXPECT_EQ(app->model.repeatMode, 7);
    EXPECT_EQ(driver->Run([&] { return app->btnRepeat()->image(); }), before);
}

enum class ShuffleBy { ToolbarButton, SecondScreenButton, KeepingNoEntryFirst };

struct ShuffleCase {
    const char* name;
    ShuffleBy by; // the buttons keep the current entry first
    int current; // index of the current entry before, or -1 for no current entry
    int currentIndexBefore;
};

void PrintTo(const ShuffleCase& c, std::ostream* os) { *os << c.name; }

class ShuffleTest : public TransportTest, public testing::WithParamInterface<ShuffleCase> { };

TEST_P(ShuffleTest, ShufflesTheQueueAndFollowsTheCurrentEntry)
{
    const ShuffleCase& c = GetParam();
    constexpr int Count = 20;
    ASSERT_NO_FATAL_FAILURE(Launch(Count));
    const auto before = Queue();
    ASSERT_EQ(int(before.size()), Count);
    const auto current = c.current >= 0 ? before[std::size_t(c.current)] : nullptr;
    app->model.currentItem.store(current);
    app->model.currentIndex = c.currentIndexBefore;

    switch (c.by) {
    case ShuffleBy::ToolbarButton:
        driver->Click(app->btnShuffle());
        break;
    case ShuffleBy::SecondScreenButton:
        driver->Tap(app->btnShuffle2());
        break;
    case ShuffleBy::KeepingNoEntryFirst:
        driver->Run([&] { PlaybackOf(*app).ShuffleQueue(false); });
        break;
    }

    const auto after = Queue();
    std::multiset<std::string> idsBefore, idsAfter;
    for (const auto& entry : before)
        idsBefore.insert(entry->entryId);
    for (const auto& entry : after)
        idsAfter.insert(entry->entryId);
    EXPECT_EQ(idsAfter, idsBefore) << "the same entries, each once";
    EXPECT_NE(after, before) << "the order changed";

    int expectedIndex = c.currentIndexBefore;
    if (current) {
        const auto at = std::find(after.begin(), after.end(), current);
        ASSERT_NE(at, after.end());
        if (c.by != ShuffleBy::KeepingNoEntryFirst) {
            EXPECT_EQ(at, after.begin());
        }
        expectedIndex = int(at - after.begin());
    }
    EXPECT_EQ(app->model.currentIndex, expectedIndex);
    EXPECT_EQ(driver->Text(app->lblTrack2()),
        std::to_string(expectedIndex + 1) + "/" + std::to_string(Count));

    // The table shows the new order.
    const auto table = app->tblQueue();
    EXPECT_EQ(driver->Run([&] { return table->numberOfRowsInSection(0); }), Count);
    EXPECT_EQ(driver->Run([&] {
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))
            ->textLabel()
            ->text();
    }),
        after.front()->title);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShuffleTest,
    testing::Values(
        ShuffleCase { "ToolbarButtonPutsTheCurrentEntryFirst", ShuffleBy::ToolbarButton, 7, 7 },
        ShuffleCase {
            "SecondScreenButtonPutsTheCurrentEntryFirst", ShuffleBy::SecondScreenButton, 12, 12 },
        ShuffleCase {
            "WithoutKeepingItFirstTheCurrentEntryIsFound", ShuffleBy::KeepingNoEntryFirst, 7, 7 },
        ShuffleCase { "NoCurrentEntryLeavesNoIndex", ShuffleBy::ToolbarButton, -1, -1 },
        ShuffleCase {
            "NoCurrentEntryLeavesTheIndexAsItWas", ShuffleBy::SecondScreenButton, -1, 3 }),
    [](const testing::TestParamInfo<ShuffleCase>& p) { return std::string(p.param.name); });

// ---- The audio session ----

// The first entry of the queue plays, recorded into a WAV file: a long track of small frames fed
// on a thread of its own, so the ring stays full and the output never runs dry by itself.
class PlayingTest : public TransportTest {
protected:
    void TearDown() override
    {
        if (playing) {
            app->model.player.store(nullptr);
            playing->Shutdown();
            EXPECT_TRUE(playertest::Eventually([&] { return playing->cleanedUp.load(); }));
        }
        if (feeder.joinable())
            feeder.join();
        TransportTest::TearDown();
        recording.reset();
    }

    void LaunchPlaying()
    {
        wav = home->Path() / "played.wav";
        recording.emplace(wav);
        mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 480.0));
        Launch(3);
        playing = std::make_shared<StreamingPlayback>();
        playing->item = Queue().front();
        feeder = std::thread([this] { playertest::FeedInChunks(*playing, mp3); });
        ASSERT_TRUE(playertest::Eventually([&] { return playing->started.load(); }));
        ASSERT_TRUE(Plays());
        app->model.currentItem.store(playing->item);
        app->model.currentIndex = 0;
        app->model.player.store(playing);
        app->model.playState = 1;
    }

    // The interruption's begin or end as the audio session reports it; returns once the
    // controller has handled it.
    void Interruption(std::uint32_t state)
    {
        RaiseInterruption(state);
        Settle();
    }

    // The session's listeners are posted to the main thread: once an action posted after them
    // has run, they have too.
    void Settle()
    {
        driver->Run([] {});
    }

    std::uintmax_t Heard() const
    {
        std::error_code error;
        const auto size = fs::file_size(wav, error);
        return error ? 0 : size;
    }

    // A stretch of platform time in which a playing output adds to the recording.
    static constexpr Clock::duration QuietStretch = 3s;

    bool Plays() const
    {
        const auto before = Heard();
        return playertest::Eventually([&] { return Heard() > before; }, 60s);
    }
    // What was mixed before the pause may still be written: waits until the recording stops
    // growing.
    bool BecomesQuiet() const
    {
        return playertest::Eventually(
            [&] {
                const auto before = Heard();
                Clock::Sleep(QuietStretch);
                return Heard() == before;
            },
            60s);
    }
    bool StaysQuiet() const
    {
        const auto before = Heard();
        Clock::Sleep(QuietStretch);
        return Heard() == before;
    }

    fixtures::TemporaryFolder folder;
    fs::path wav;
    std::optional<audiotest::RecordedOutput> recording; // closed once the program has ended
    playertest::Bytes mp3;
    std::shared_ptr<StreamingPlayback> playing;
    std::thread feeder;
};

struct InterruptionCase {
    const char* name;
    // What holds the output before the interruption; the user's pause, or a stall for data.
    void (*before)(AppDelegate& app, StreamingPlayback& player);
    bool playsAfter;
};

void PrintTo(const InterruptionCase& c, std::ostream* os) { *os << c.name; }

class InterruptionTest : public PlayingTest,
                         public testing::WithParamInterface<InterruptionCase> { };

// An interruption silences the output; its end brings back only a track that was playing, not
// one the user paused or one waiting for data.
TEST_P(InterruptionTest, TheEndOfAnInterruptionRestartsOnlyATrackThatWasPlaying)
{
    const InterruptionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchPlaying());
    if (c.before)
        driver->Run([&] { c.before(*app, *playing); });
    const bool pausedBefore = playing->paused;
    const int stateBefore = app->model.playState;

    Interruption(AudioSessionBeginInterruption);
    EXPECT_TRUE(BecomesQuiet());
    Interruption(AudioSessionEndInterruption);
    if (c.playsAfter) {
        EXPECT_TRUE(Plays());
    } else {
        EXPECT_TRUE(StaysQuiet());
    }
    // The interruption never changes what the user asked for.
    EXPECT_EQ(playing->paused, pausedBefore);
    EXPECT_EQ(app->model.playState, stateBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptionTest,
    testing::Values(InterruptionCase { "WhilePlaying", nullptr, true },
        InterruptionCase { "WhilePausedByTheUser",
            [](AppDelegate& app, StreamingPlayback& player) {
                player.Pause();
                app.model.playState = 2;
            },
            false },
        InterruptionCase { "WhileStalledForData",
            [](AppDelegate& app, StreamingPlayback& player) {
                PlaybackOf(app).MarkBufferStalled(player.shared_from_this());
            },
            false }),
    [](const testing::TestParamInfo<InterruptionCase>& p) { return std::string(p.param.name); });

// A stall for data holds the output and the play controls until data comes again.
TEST_F(PlayingTest, AStallDisablesPlayAndPauseUntilDataComesAgain)
{
    ASSERT_NO_FATAL_FAILURE(LaunchPlaying());
    driver->Run([&] { PlaybackOf(*app).MarkBufferStalled(playing); });
    EXPECT_TRUE(PlaybackOf(*app).bufferStalled);
    EXPECT_FALSE(driver->IsEnabled(app->btnPlay()));
    EXPECT_FALSE(driver->IsEnabled(app->btnPause2()));
    EXPECT_TRUE(BecomesQuiet());
    EXPECT_EQ(app->model.playState, 1) << "a stall is not a pause";

    driver->Run([&] { PlaybackOf(*app).ClearBufferStall(playing); });
    EXPECT_FALSE(PlaybackOf(*app).bufferStalled);
    EXPECT_TRUE(driver->IsEnabled(app->btnPlay()));
    EXPECT_TRUE(driver->IsEnabled(app->btnPause2()));
    EXPECT_TRUE(Plays());
}

struct RouteCase {
    const char* name;
    bool pauseOnRouteChange;
    bool pausedBefore;
    const char* route;
    bool pausedAfter;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class RouteChangeTest : public PlayingTest, public testing::WithParamInterface<RouteCase> { };

// With the option on, playback pauses when the sound would move to the speaker and resumes when
// headphones come back; with it off the route never matters.
TEST_P(RouteChangeTest, TheRoutePausesOrResumesOnlyWhenAskedTo)
{
    const RouteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchPlaying());
    driver->Run([&] {
        PlaybackOf(*app).pauseOnRouteChange = c.pauseOnRouteChange;
        if (c.pausedBefore) {
            playing->Pause();
            app->model.playState = 2;
        }
    });

    RaiseRouteChange(c.route);
    Settle();
    if (c.pausedAfter != c.pausedBefore) {
        EXPECT_TRUE(playertest::Eventually([&] {
            return playing->paused == c.pausedAfter
                && app->model.playState == (c.pausedAfter ? 2 : 1);
        }));
    } else {
        // Long enough for a toggle, had one been started, to have taken effect.
        Clock::Sleep(QuietStretch);
        EXPECT_EQ(playing->paused, c.pausedBefore);
        EXPECT_EQ(app->model.playState, c.pausedBefore ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RouteChangeTest,
    testing::Values(RouteCase { "OffTheSpeakerChangesNothing", false, false, "speaker", false },
        RouteCase { "OffHeadphonesChangeNothing", false, true, "headphone", true },
        RouteCase { "TheSpeakerPauses", true, false, "speaker", true },
        RouteCase { "TheRouteNameIsComparedInLowerCase", true, false, "Speaker", true },
        RouteCase { "HeadphonesResume", true, true, "headphone", false },
        RouteCase { "HeadphonesLeaveAPlayingTrackPlaying", true, false, "headphone", false },
        RouteCase { "TheSpeakerLeavesAPausedTrackPaused", true, true, "speaker", true }),
    [](const testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

// Unplugging the only added output device moves the sound to the speaker, which pauses; plugging
// one in again resumes.
TEST_F(PlayingTest, OutputDevicesComingAndGoingPauseAndResume)
{
    ASSERT_NO_FATAL_FAILURE(LaunchPlaying());
    driver->Run([&] { PlaybackOf(*app).pauseOnRouteChange = true; });
    OutputDeviceAdded();
    Settle();
    OutputDeviceRemoved();
    EXPECT_TRUE(
        playertest::Eventually([&] { return playing->paused && app->model.playState == 2; }));
    OutputDeviceAdded();
    EXPECT_TRUE(
        playertest::Eventually([&] { return !playing->paused && app->model.playState == 1; }));
    EXPECT_TRUE(Plays());
}

} // namespace
