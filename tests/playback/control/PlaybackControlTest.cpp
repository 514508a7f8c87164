// Playback control in the launched program against the fixture music server: starts, pauses,
// skips, seeks, the end of a track and the take-over of the entry fetched ahead.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/Pictures.h"
#include "fixtures/ServerReplies.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/PlaybackController.h"
#include "playback/StartRequest.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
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

using fixtures::Picture;

// Counts the lines standard error gets that contain a text, passing every line on. Players
// write one line when their release has run, which is how a test sees that nothing was left
// playing unreferenced.
class StderrLineCounter {
public:
    explicit StderrLineCounter(std::string text)
        : text(std::move(text))
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        original = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        reader = std::thread([this, in = ends[0]] {
            std::string line;
            char c;
            while (read(in, &c, 1) == 1) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                (void)!write(original, line.data(), line.size());
                (void)!write(original, "\n", 1);
                if (line.find(this->text) != std::string::npos) {
                    std::lock_guard lock(mutex);
                    ++count;
                    changed.notify_all();
                }
                line.clear();
            }
            close(in);
        });
    }

    ~StderrLineCounter()
    {
        if (original < 0)
            return;
        dup2(original, STDERR_FILENO); // closes the pipe's last writer, ending the reader
        reader.join();
        close(original);
    }

    bool WaitFor(int atLeast, std::chrono::seconds timeout = 60s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return count >= atLeast; });
    }

    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }

private:
    std::string text;
    int original = -1;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0; // guarded by mutex
};

constexpr const char* PlayerReleasedLine = "Player released its audio queue";

// A song of the fixture library, as the server lists it.
struct LibrarySong {
    std::string id;
    std::string title;
    int durationSeconds = 0;
    std::string coverId;
};

class PlaybackControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        home.emplace("calyxo-control");
        server.emplace();
        FindSongs();
        ASSERT_GE(longSongs.size(), 3u);
        ASSERT_GE(shortSongs.size(), 3u);

        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
        fixtures::UseServer(*driver, *app, *server, 0);
    }

    void TearDown() override
    {
        fixtures::EndProgram(driver, app);
        server.reset();
    }

    // Until the state holds, looked at on the main thread between the program's own actions; the
    // time-out is real time, so the faster platform clock never makes it give up early.
    bool Eventually(const std::function<bool()>& condition, std::chrono::seconds timeout = 60s)
    {
        return driver->WaitFor(condition, timeout);
    }

    void FindSongs()
    {
        for (const auto& artist : Elements(Get(server->Address("index")), "artist")) {
            for (const auto& album :
                Elements(Get(server->Address("folder", artist.at("id"))), "child"))
                for (const auto& song :
                    Elements(Get(server->Address("folder", album.at("id"))), "child")) {
                    if (song.at("isDir") != "false")
                        continue;
                    LibrarySong found { song.at("id"), song.at("title"),
                        std::stoi(song.at("duration")),
                        song.count("coverArt") ? song.at("coverArt") : "" };
                    (found.durationSeconds >= 20 ? longSongs : shortSongs).push_back(found);
                }
            if (longSongs.size() >= 3 && shortSongs.size() >= 3)
                return;
        }
    }

    // A queue entry of its own (a fresh entryId) for the song.
    static std::shared_ptr<NavItem> Entry(const LibrarySong& song)
    {
        auto entry = std::make_shared<NavItem>(song.title, song.id);
        entry->isFolder = false;
        entry->durationSeconds = song.durationSeconds;
        entry->coverId = song.coverId;
        return entry;
    }

    void SetQueue(std::vector<std::shared_ptr<NavItem>> entries)
    {
        queued = entries;
        {
            std::lock_guard lock(app->model.queue->monitor);
            app->model.queue->items = std::move(entries);
        }
        app->RefreshQueueTable(false);
    }

    // Downloads begun: a resumed attempt (under load a scaled read time-out can end one) is the
    // same download.
    int StreamRequests() const { return fixtures::Requests(*server, "stream"); }

    // The id the last stream request asked for.
    std::string LastStreamId() const
    {
        return fixtures::QueryValue(fixtures::LastQueryOf(*server, "stream"), "id").value_or("");
    }

    Player Current() const { return app->model.player.load(); }
    Player Ahead() const { return app->model.nextPlayer.load(); }

    static bool Plays(const Player& player, const std::shared_ptr<NavItem>& entry)
    {
        return player && player->item && player->item->entryId == entry->entryId && player->started
            && !player->disposed;
    }

    // Waits until the entry's player is current and has started.
    bool WaitUntilPlaying(const std::shared_ptr<NavItem>& entry)
    {
        return Eventually([&] { return Plays(Current(), entry); });
    }

    bool WaitUntilFetchedAhead(const std::shared_ptr<NavItem>& entry)
    {
        return Eventually([&] {
            auto ahead = Ahead();
            return ahead && ahead->item && ahead->item->entryId == entry->entryId;
        });
    }

    // A touch on a button; a disabled one sends nothing, so it waits until the button is enabled.
    void Send(const Ref<UIControl>& control)
    {
        ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(control); }));
        driver->Run([&] { control->sendActionsForControlEvents(UIControlEventTouchUpInside); });
    }

    std::vector<std::uint32_t> Pause2Picture()
    {
        return driver->Run(
            [&] { return Picture(app->btnPause2()->imageForState(UIControlStateNormal)); });
    }
    std::vector<std::uint32_t> PlayPicture()
    {
        return driver->Run([&] { return Picture(app->btnPlay()->image()); });
    }

    std::optional<fixtures::TemporaryHome> home;
    std::optional<fixtures::TestServer> server;
    std::vector<LibrarySong> longSongs; // 30 s: long enough to act while they play
    std::vector<LibrarySong> shortSongs; // 3 s
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
    std::vector<std::shared_ptr<NavItem>> queued;
};

TEST_F(PlaybackControlTest, AnEmptyQueueNeitherPlaysNorHasAnEntryToGoTo)
{
    driver->Run([&] {
        app->OnPlayPauseClicked(nullptr);
        app->StartTrack({ .index = 0 });
    });
    EXPECT_FALSE(Current());
    EXPECT_EQ(app->model.playState, 0);
    EXPECT_EQ(PlaybackOf(*app).GetAdjacentIndex(false), -1);
    EXPECT_EQ(PlaybackOf(*app).GetAdjacentIndex(true), -1);
    EXPECT_EQ(StreamRequests(), 0);
}

// The rule itself has its own table; these rows check what the controller feeds it: the queue's
// length, the current index and the shown position of the player in its slot.
TEST_F(PlaybackControlTest, TheNextTrackRuleReadsTheQueueAndTheCurrentPlayer)
{
    SetQueue(
        { Entry(shortSongs[0]), Entry(shortSongs[1]), Entry(shortSongs[2]), Entry(longSongs[0]) });
    struct Case {
        const char* name;
        bool player;
        int currentIndex;
        int positionSeconds;
        int repeatMode;
        bool previous;
        int expected;
    } cases[] = {
        { "before any start, next", false, -1, 0, 0, false, 0 },
        { "before any start, previous", false, -1, 0, 2, true, 0 },
        { "previous after more than 5 s restarts", true, 2, 6, 0, true, 2 },
        { "previous at 5 s goes back", true, 2, 5, 0, true, 1 },
        { "previous at the top, repeat off", true, 0, 5, 0, true, -1 },
        { "previous at the top, repeat all", true, 0, 0, 2, true, 3 },
        { "next at the end, repeat off", true, 3, 0, 0, false, -1 },
        { "next at the end, repeat one", true, 3, 0, 1, false, 3 },
        { "next at the end, repeat all", true, 3, 0, 2, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player shown;
        if (c.player) {
            shown = std::make_shared<StreamingPlayback>(true);
            shown->positionSeconds = c.positionSeconds;
        }
        app->model.player.store(shown);
        app->model.currentIndex = c.currentIndex;
        app->model.repeatMode = c.repeatMode;
        EXPECT_EQ(PlaybackOf(*app).GetAdjacentIndex(c.previous), c.expected);
        if (!c.previous) {
            EXPECT_EQ(app->GetNextIndex(), c.expected);
        }
    }
    app->model.player.store(nullptr);
}

TEST_F(PlaybackControlTest, SkipPreviousRestartsAPlayedEntryAndOtherwiseGoesBack)
{
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 1 });
    ASSERT_TRUE(WaitUntilPlaying(queued[1]));
    const Player first = Current();
    ASSERT_EQ(StreamRequests(), 1);

    first->positionSeconds = 6;
    ASSERT_NO_FATAL_FAILURE(Send(app->btnSkipPrevious()));
    ASSERT_TRUE(Eventually([&] { return Current() != first && Plays(Current(), queued[1]); }));
    EXPECT_TRUE(first->disposed);
    EXPECT_EQ(app->model.currentIndex, 1);
    // A new download of the same entry. (At the tests' time scale the request time-out is
    // 3 s, so under load a first attempt can end unanswered and begin again.)
    const int afterRestart = StreamRequests();
    EXPECT_GE(afterRestart, 2);
    EXPECT_EQ(LastStreamId(), longSongs[1].id);

    const Player restarted = Current();
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnSkipPrevious()); }));
    // Set in the same main-thread action as the touch: the display's tick adds a second.
    driver->Run([&] {
        restarted->positionSeconds = 5;
        app->btnSkipPrevious()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    });
    // The shown entry moves at once; its track starts after the delay.
    EXPECT_EQ(app->model.currentIndex, 0);
    EXPECT_TRUE(restarted->disposed);
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    EXPECT_GT(StreamRequests(), afterRestart);
    EXPECT_EQ(LastStreamId(), longSongs[0].id);
}

struct QueueEndCase {
    const char* name;
    int repeatMode;
    int then; // the entry that plays next; -1: playback stops
};

void PrintTo(const QueueEndCase& c, std::ostream* out) { *out << c.name; }

class QueueEndTest : public PlaybackControlTest,
                     public testing::WithParamInterface<QueueEndCase> { };

TEST_P(QueueEndTest, TheEndOfTheLastEntryFollowsTheRepeatMode)
{
    const QueueEndCase& c = GetParam();
    SetQueue({ Entry(shortSongs[0]), Entry(shortSongs[1]) });
    app->model.repeatMode = c.repeatMode;
    app->StartTrack({ .index = 1 });
    // A short track: it may have ended by the time the test looks.
    ASSERT_TRUE(Eventually([&] {
        auto now = Current();
        return now && now->item == queued[1];
    }));
    const Player last = Current();
    if (c.then == -1) {
        ASSERT_TRUE(Eventually([&] { return app->model.currentIndex == -1; }));
        EXPECT_EQ(app->model.playState, 0);
        EXPECT_TRUE(last->disposed);
        EXPECT_FALSE(driver->IsEnabled(app->btnStop()));
        EXPECT_EQ(PlayPicture(), Picture(UIImage::imageNamed(ButtonImage0)));
        return;
    }
    ASSERT_TRUE(Eventually([&] {
        auto now = Current();
        return now != last && now && now->item == queued[std::size_t(c.then)];
    }));
    EXPECT_TRUE(last->disposed);
    EXPECT_EQ(app->model.currentIndex, c.then);
}

INSTANTIATE_TEST_SUITE_P(RepeatModes, QueueEndTest,
    testing::Values(QueueEndCase { "RepeatOffStops", 0, -1 },
        QueueEndCase { "RepeatOnePlaysItAgain", 1, 1 },
        QueueEndCase { "RepeatAllWrapsToTheTop", 2, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackControlTest, APauseWhileTheNextEntryIsFetchedAheadStaysPaused)
{
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnPlay()); }));

    driver->Run([&] {
        app->OnPlayPauseClicked(app->btnPlay());
        app->StartTrack({ .index = 1, .prefetch = true });
    });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const auto pausedImage = Picture(UIImage::imageNamed(ButtonImage8));
    ASSERT_TRUE(Eventually([&] {
        return StreamRequests() == 2 && app->model.playState == 2
            && driver->IsEnabled(app->btnPlay()) && Pause2Picture() == pausedImage;
    }));
    EXPECT_TRUE(Current()->paused);
    EXPECT_TRUE(Ahead()->holdPaused);
    EXPECT_EQ(PlayPicture(), Picture(UIImage::imageNamed(ButtonImage6)));
}

TEST_F(PlaybackControlTest, ASkipWhilePausedStartsTheNewEntryAfterTheDelay)
{
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnPause2()); }));
    ASSERT_NO_FATAL_FAILURE(Send(app->btnPause2()));
    ASSERT_TRUE(Eventually([&] { return app->model.playState == 2; }));
    const Player paused = Current();

    ASSERT_NO_FATAL_FAILURE(Send(app->btnSkipNext()));
    EXPECT_EQ(app->model.currentIndex, 1);
    EXPECT_TRUE(paused->disposed);
    ASSERT_TRUE(WaitUntilPlaying(queued[1]));
    ASSERT_TRUE(Eventually([&] { return app->model.playState == 1; }));
    EXPECT_FALSE(Current()->paused);
    ASSERT_TRUE(
        Eventually([&] { return Pause2Picture() == Picture(UIImage::imageNamed(ButtonImage7)); }));
}

TEST_F(PlaybackControlTest, ThreeSkipsInOneActionStartOnlyTheLast)
{
    // One song four times over: only the entry identities tell the skips apart.
    SetQueue(
        { Entry(longSongs[0]), Entry(longSongs[1]), Entry(longSongs[1]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    ASSERT_EQ(StreamRequests(), 1);

    driver->Run([&] {
        for (int i = 0; i < 3; ++i)
            app->OnSkipNextTouched(app->btnSkipNext());
    });
    EXPECT_EQ(app->model.currentIndex, 3);
    ASSERT_TRUE(WaitUntilPlaying(queued[3]));
    EXPECT_EQ(StreamRequests(), 2);
}

// Taken over before the first bytes of its fetch arrive, the player starts when they come.
TEST_F(PlaybackControlTest, ATakeOverBeforeTheFirstBytesPlaysTheTakenEntry)
{
    app->model.cacheLimitGb = 0;
    SetQueue({ Entry(shortSongs[0]), Entry(longSongs[0]), Entry(longSongs[1]) });
    server->Set("stall-after=0");
    app->StartTrack({ .index = 1, .prefetch = true });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    server->AwaitStalled(1);
    const Player waiting = Ahead();
    ASSERT_FALSE(waiting->outputQueue);

    app->PlayPrebufferedTrack(1);
    EXPECT_EQ(Current(), waiting);
    EXPECT_FALSE(waiting->disposed);
    EXPECT_EQ(app->model.currentIndex, 1);
    server->Release();
    // Its own fetch, no second download.
    ASSERT_TRUE(Eventually([&] { return Current() != waiting || waiting->started; }));
    EXPECT_EQ(Current(), waiting);
    EXPECT_TRUE(Plays(waiting, queued[1]));
}

// A fetch that ended with nothing playable moves on to the entry after the taken one, and only
// once.
TEST_F(PlaybackControlTest, ATakeOverOfAFetchThatEndedEmptyMovesOnOnce)
{
    app->model.cacheLimitGb = 0;
    SetQueue(
        { Entry(longSongs[0]), Entry(longSongs[1]), Entry(longSongs[2]), Entry(longSongs[0]) });
    server->Set("answer-500=stream");
    app->StartTrack({ .index = 1, .prefetch = true });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player empty = Ahead();
    ASSERT_TRUE(Eventually([&] { return empty->feedEnded.load(); }));
    ASSERT_FALSE(empty->outputQueue);
    server->Release();

    app->PlayPrebufferedTrack(1);
    EXPECT_TRUE(empty->disposed);
    ASSERT_TRUE(WaitUntilPlaying(queued[2]));
    EXPECT_EQ(app->model.currentIndex, 2);
}

// A track's end comes a moment after its last buffer played; what the user pressed in that
// moment holds.
TEST_F(PlaybackControlTest, AStopWhileATrackEndsStaysStopped)
{
    app->model.cacheLimitGb = 0;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnStop()); }));
    const Player ending = Current();

    driver->Click(app->btnStop());
    ASSERT_TRUE(ending->disposed);
    // The first entry fetched ahead: a restart from the top would take it over at once.
    app->StartTrack({ .index = 0, .prefetch = true });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[0]));
    const Player fetched = Ahead();
    ASSERT_TRUE(Eventually([&] { return fetched->outputQueue.load() != nullptr; }));

    // The end of the track after its end delay, as the player raises it.
    ending->Finished.Raise(ending);
    EXPECT_EQ(Current(), ending);
    EXPECT_TRUE(fetched->holdPaused);
    EXPECT_EQ(app->model.currentIndex, -1);
    EXPECT_EQ(app->model.playState, 0);
    EXPECT_FALSE(driver->IsEnabled(app->btnStop()));
}

TEST_F(PlaybackControlTest, ASkipLateInATrackEndPlaysTheShownEntry)
{
    app->model.cacheLimitGb = 0;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]), Entry(longSongs[2]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    // The entry after the one skipped to is fetched ahead, so moving on past it would show at
    // once.
    app->StartTrack({ .index = 2, .prefetch = true });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[2]));
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnSkipNext()); }));
    const Player ending = Current();

    driver->Run([&] {
        app->btnSkipNext()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // The skipped track's end arrives before the start delay is over.
        ending->Finished.Raise(ending);
        EXPECT_EQ(app->model.currentIndex, 1);
    });
    ASSERT_TRUE(WaitUntilPlaying(queued[1]));
    EXPECT_EQ(app->model.currentIndex, 1);
    EXPECT_TRUE(ending->disposed);
}

TEST_F(PlaybackControlTest, SeekingTwiceToOneValueRestartsTheTrackOnce)
{
    SetQueue({ Entry(longSongs[0]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    const Player first = Current();

    const auto seek = [&](float value) {
        driver->Run([&] {
            // The display enables the slider only for a cached track; an uncached restart
            // counts as a stream request, which is what this test counts.
            app->sldSeek()->setEnabled(true);
            app->sldSeek()->setValue(value);
            app->sldSeek()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        });
    };
    const auto playsFrom = [&](float fraction) {
        return Eventually([&] {
            auto now = Current();
            return Plays(now, queued[0]) && now->progress == fraction;
        });
    };
    StderrLineCounter released(PlayerReleasedLine);
    seek(0.5f);
    seek(0.5f);
    ASSERT_TRUE(playsFrom(0.5f));
    EXPECT_TRUE(first->disposed);
    // From the middle on; it may have played on a second by now.
    EXPECT_GE(Current()->positionSeconds, longSongs[0].durationSeconds / 2);
    EXPECT_LT(Current()->positionSeconds, longSongs[0].durationSeconds);
    // A later seek to another value shows how many restarts there were in all.
    seek(0.25f);
    ASSERT_TRUE(playsFrom(0.25f));
    // Each restart released the player it replaced: the first and the one from 0.5.
    ASSERT_TRUE(released.WaitFor(2));
    EXPECT_EQ(released.Count(), 2);
    EXPECT_EQ(StreamRequests(), 3);
    // The slider was set back to the value; the display's ticks move it on from there.
    EXPECT_GE(driver->Run([&] { return app->sldSeek()->value(); }), 0.25f);
}

TEST_F(PlaybackControlTest, ATrackEndTakesOverTheEntryFetchedAheadWithoutANewDownload)
{
    app->model.cacheLimitGb = 1;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player fetched = Ahead();
    ASSERT_TRUE(Eventually([&] { return StreamRequests() == 2; }));

    ASSERT_TRUE(Eventually([&] { return Current() == fetched && fetched->started; }, 120s));
    EXPECT_EQ(app->model.currentIndex, 1);
    EXPECT_FALSE(fetched->holdPaused);
    EXPECT_EQ(StreamRequests(), 2);
    // What is left in the slot fetches nothing.
    ASSERT_TRUE(Ahead());
    EXPECT_FALSE(Ahead()->item);
}

TEST_F(PlaybackControlTest, StopPlayThenSkipPastAShutDownFetchedPlayerStartsAfresh)
{
    app->model.cacheLimitGb = 1;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player fetched = Ahead();
    // Nothing more is fetched ahead, so the shut-down player stays in its slot.
    app->model.cacheLimitGb = 0;

    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnStop()); }));
    driver->Click(app->btnStop());
    ASSERT_TRUE(fetched->disposed);
    ASSERT_EQ(Ahead(), fetched);
    driver->Run([&] { app->OnPlayPauseClicked(nullptr); });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnSkipNext()); }));

    ASSERT_NO_FATAL_FAILURE(Send(app->btnSkipNext()));
    ASSERT_TRUE(WaitUntilPlaying(queued[1]));
    const Player heard = Current();
    EXPECT_NE(heard, fetched);
    EXPECT_TRUE(heard->outputQueue);
    EXPECT_FALSE(heard->paused);
    EXPECT_EQ(app->model.playState, 1);
}

TEST_F(PlaybackControlTest, ATrackEndAndAUserStartAtOnceLeaveOnePlayer)
{
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]), Entry(longSongs[0]) });
    app->model.repeatMode = 2; // every end has an entry after it
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    // The new players get part of their tracks, so none of them ends while the test looks.
    server->Set("stall-after=100000");
    StderrLineCounter released(PlayerReleasedLine);

    // Starts meet at the slots only now and then, so the test races several of them, many times.
    constexpr int UserStarts = 4;
    constexpr int ReleasesPerRound = 1 + UserStarts;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Player ended = Current();
        // Every start worker is set off within one turn of the main thread, so they reach the
        // slots about together; each start that loses must let go of its stalled stream.
        driver->Run([&] {
            PlaybackOf(*app).OnPlayerFinished(ended);
            for (int start = 0; start < UserStarts; ++start)
                app->StartTrack({ .index = (round + start) % 3 });
        });
        // The ended player and every start that lost: each released once its slot moved on.
        ASSERT_TRUE(released.WaitFor(ReleasesPerRound * round));
        ASSERT_TRUE(Eventually([&] { return Current() != ended && Current()->started; }));
        const Player winner = Current();
        EXPECT_FALSE(winner->disposed);
        EXPECT_EQ(queued[std::size_t(app->model.currentIndex.load())], winner->item);
        EXPECT_EQ(released.Count(), ReleasesPerRound * round);
    }
}

TEST_F(PlaybackControlTest, AFetchedPlayerWithNothingPlayableLeavesTheCurrentTrackAlone)
{
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    const Player playing = Current();

    server->Set("answer-500=stream");
    app->StartTrack({ .index = 1, .prefetch = true });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player failed = Ahead();
    // Every attempt of the fetch failed.
    ASSERT_TRUE(Eventually([&] { return StreamRequests() == 4; }));
    // As the stream worker's rules for a track with nothing playable report it.
    PlaybackOf(*app).OnPlayerFinished(failed);

    EXPECT_EQ(Current(), playing);
    EXPECT_FALSE(playing->disposed);
    EXPECT_FALSE(failed->disposed);
    EXPECT_EQ(app->model.currentIndex, 0);
    EXPECT_EQ(app->model.playState, 1);
}

TEST_F(PlaybackControlTest, ATakeOverWhilePausedShowsPlaying)
{
    app->model.cacheLimitGb = 1;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player fetched = Ahead();
    // A fetched player without an output queue would end at the take-over instead of playing.
    ASSERT_TRUE(Eventually([&] { return fetched->outputQueue.load() != nullptr; }));
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnPlay()); }));
    driver->Click(app->btnPlay());
    ASSERT_TRUE(Eventually([&] { return app->model.playState == 2; }));

    app->PlayPrebufferedTrack(1);
    EXPECT_EQ(Current(), fetched);
    EXPECT_EQ(app->model.playState, 1);
    EXPECT_EQ(Pause2Picture(), Picture(UIImage::imageNamed(ButtonImage7)));
    EXPECT_EQ(PlayPicture(), Picture(UIImage::imageNamed(ButtonImage1)));
    ASSERT_TRUE(Eventually([&] { return fetched->started.load(); }));
    EXPECT_FALSE(fetched->paused);
}

// A stop that comes while a start is still showing its entry leaves playback stopped, not
// marked or shown as playing a player that was shut down, whichever of the two reaches the
// display first.
TEST_F(PlaybackControlTest, AStopWhileATrackStartsLeavesPlaybackStopped)
{
    SetQueue({ Entry(longSongs[0]) });
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnPlay()); }));
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(Eventually([&] { return Current() != nullptr; }));
    const Player started = Current();
    app->StopPlayback(false);

    // The start ends by enabling the transport again.
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnPlay()); }));
    driver->Settle();
    EXPECT_TRUE(started->disposed);
    EXPECT_EQ(app->model.playState, 0);
    EXPECT_EQ(app->model.currentIndex, -1);
    EXPECT_NE(PlayPicture(), Picture(UIImage::imageNamed(ButtonImage1)));
    EXPECT_FALSE(driver->IsEnabled(app->btnStop()));
}

TEST_F(PlaybackControlTest, ClearingTheQueueStopsPlaybackFirst)
{
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    // The start worker has ended (it enables the transport last): a stop while it still shows
    // the new track would see it set the play state afterwards.
    ASSERT_TRUE(Eventually([&] { return driver->IsEnabled(app->btnSkipNext()); }));
    const Player playing = Current();

    app->ClearQueueWithoutConfirmation();
    EXPECT_TRUE(playing->disposed);
    EXPECT_EQ(app->model.playState, 0);
    EXPECT_EQ(app->model.currentIndex, -1);
    EXPECT_FALSE(app->model.currentItem.load());
}

TEST_F(PlaybackControlTest, TerminationStopsBothPlayers)
{
    app->model.cacheLimitGb = 1;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player playing = Current();
    const Player fetched = Ahead();

    EXPECT_EQ(driver->Terminate(), 0);
    driver.reset();
    EXPECT_TRUE(playing->disposed);
    EXPECT_TRUE(fetched->disposed);
    EXPECT_EQ(app->model.playState, 0);
}

// The track's first bytes matter more than its cover: the server gets the stream's request
// first, the cover's only after it.
TEST_F(PlaybackControlTest, ATappedRowAsksForItsStreamBeforeItsCover)
{
    ASSERT_FALSE(longSongs[0].coverId.empty()) << "the fixture song has a cover";
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]) });
    driver->TapRow(app->tblQueue(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(WaitUntilPlaying(queued[0]));
    ASSERT_TRUE(Eventually([&] { return fixtures::Requests(*server, "cover") > 0; }));
    auto firstArrival = [&](const std::string& operation) {
        return std::stoi(
            fixtures::StatsValue(*server, "/*/s:operation[@name='" + operation + "']/@firstArrival")
                .value_or("0"));
    };
    EXPECT_LT(firstArrival("stream"), firstArrival("cover"));
}

struct RowTapCase {
    const char* name;
    int row;
    int streamRequests; // in all, the first entry's and the one fetched ahead included
    bool takesOver;
};

void PrintTo(const RowTapCase& c, std::ostream* out) { *out << c.name; }

class RowTapTest : public PlaybackControlTest, public testing::WithParamInterface<RowTapCase> { };

// Tapping a row plays it from its start: the entry fetched ahead with what it already has, any
// other with a stream of its own.
TEST_P(RowTapTest, TappingARowPlaysIt)
{
    const RowTapCase& c = GetParam();
    app->model.cacheLimitGb = 1;
    SetQueue({ Entry(longSongs[0]), Entry(longSongs[1]), Entry(longSongs[2]) });
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(WaitUntilFetchedAhead(queued[1]));
    const Player fetched = Ahead();
    // What was fetched ahead has come in.
    ASSERT_TRUE(Eventually([&] { return fetched->outputQueue.load() != nullptr; }));

    driver->TapRow(app->tblQueue(), NSIndexPath::indexPathForRow(c.row, 0));
    ASSERT_TRUE(WaitUntilPlaying(queued[std::size_t(c.row)]));
    EXPECT_EQ(Current() == fetched, c.takesOver);
    EXPECT_EQ(StreamRequests(), c.streamRequests);
    EXPECT_EQ(app->model.currentIndex, c.row);
    EXPECT_TRUE(driver->Run([&] { return app->tblQueue()->isUserInteractionEnabled(); }));
    if (!c.takesOver) {
        EXPECT_TRUE(fetched->disposed);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowTapTest,
    testing::Values(RowTapCase { "TheNextRowFetchedAheadPlaysWithoutANewDownload", 1, 2, true },
        RowTapCase { "AnotherRowStartsWithAStreamOfItsOwn", 2, 3, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
