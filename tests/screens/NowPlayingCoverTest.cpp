// The covers of the now-playing views and the list thumbnails in the launched program, fetched
// from the fixture server whose covers are all a red band over a blue band.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/Pictures.h"
#include "fixtures/ServerReplies.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIFont.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/StreamingPlayback.h"
#include "screens/CoverArt.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingScreen.h"
#include "screens/ViewControllerForList.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

using fixtures::Get;

std::shared_ptr<NavItem> Song(const std::string& title, const std::string& coverId)
{
    auto song = std::make_shared<NavItem>(title, "song-" + title);
    song->isFolder = false;
    song->coverId = coverId;
    return song;
}

// Which of red and blue clearly outweighs the other in a pixel (0xAARRGGBB, premultiplied or
// not); '?' when neither does.
char Tint(std::uint32_t pixel)
{
    const int red = (pixel >> 16) & 0xFF, blue = pixel & 0xFF;
    if (red > 2 * blue + 16)
        return 'r';
    if (blue > 2 * red + 16)
        return 'b';
    return '?';
}

using fixtures::SurfacePixel;

// What the three now-playing views show, as objects: a view that got a new image shows a
// different one.
struct Shown {
    UIImage* small = nullptr;
    UIImage* large = nullptr;
    UIImage* reflection = nullptr;
    std::optional<Clock::time_point> flipStart;

    bool operator==(const Shown&) const = default;
};

// The run loop's waiter, counting the wakes every post makes, so a test can tell that a thread
// has posted to a main thread it keeps busy.
class CountingWaiter : public RunLoopWaiter {
public:
    void Wait(std::optional<Clock::time_point> deadline) override
    {
        std::unique_lock lock(mutex);
        const auto woken = [&] { return wakes != seen; };
        if (deadline)
            Clock::WaitUntil(changed, lock, *deadline, woken);
        else
            changed.wait(lock, woken);
        seen = wakes;
    }

    void Wake() override
    {
        {
            std::lock_guard lock(mutex);
            ++wakes;
        }
        changed.notify_all();
    }

    std::uint64_t Wakes()
    {
        std::lock_guard lock(mutex);
        return wakes;
    }

    bool AwaitWakesAfter(std::uint64_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return wakes > count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t wakes = 0; // guarded by mutex
    std::uint64_t seen = 0; // guarded by mutex
};

// How long a free main loop may take to answer a posted probe. One that waits for a cover the
// server holds back answers only after the cover time-out; a free one answers well within half
// of it, even after a tap that lays out a dozen labels under the thread sanitizer on a loaded
// machine.
constexpr auto ProbeBound = CoverTimeout / 2;

// Whether the main loop, handed the action and then a probe, answers the probe within the bound.
bool MainLoopAnswersAfter(std::function<void()> action)
{
    struct Probe {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false; // guarded by mutex
    };
    const auto probe = std::make_shared<Probe>();
    RunLoop::Main().Post(std::move(action));
    RunLoop::Main().Post([probe] {
        {
            std::lock_guard lock(probe->mutex);
            probe->done = true;
        }
        probe->answered.notify_all();
    });
    std::unique_lock lock(probe->mutex);
    return probe->answered.wait_for(lock, ProbeBound, [&] { return probe->done; });
}

} // namespace

class NowPlayingCoverTest : public testing::Test {
protected:
    void SetUp() override
    {
        home.emplace("calyxo-covers");

        fixtures::TestServerOptions options;
        options.copyLibrary = true;
        server.emplace(options);
        // The server reads a cover's file for every request, so the copy's covers can change now.
        const char* images = std::getenv("CALYXO_IMAGE_FIXTURES");
        ASSERT_TRUE(images);
        const std::string bands = ReadWhole(fs::path(images) / "bands-500x300.png");
        ASSERT_FALSE(bands.empty());
        for (const auto& entry : fs::recursive_directory_iterator(server->LibraryFolder()))
            if (entry.path().stem() == "cover")
                std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bands;

        for (const auto& artist :
            AllMatches(Get(server->Address("index")), R"(artist id="([^"]+)\")")) {
            for (const auto& cover :
                AllMatches(Get(server->Address("folder", artist)), R"(coverArt="([^"]+)\")"))
                if (std::find(covers.begin(), covers.end(), cover) == covers.end())
                    covers.push_back(cover);
            if (covers.size() >= 2)
                break;
        }
        ASSERT_GE(covers.size(), 2u);

        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
        fixtures::UseServer(*driver, *app, *server, 1);
        // A window lays out its texts at launch, and the first layout of a process sets up the
        // fonts, for seconds under the thread sanitizer. Headless, nothing has laid out a text
        // yet: done here, so that set-up does not count against a probe's bound below.
        driver->Run([] { sizeWithFont(std::string_view("Calyxo"), UIFont::systemFontOfSize(12)); });
    }

    void TearDown() override
    {
        // A main thread still waiting for a held cover must not wait out the whole delay.
        if (server)
            server->Release();
        fixtures::EndProgram(driver, app);
        server.reset();
    }

    void MakeCurrent(const std::shared_ptr<NavItem>& item, std::int32_t index = 0)
    {
        driver->Run([&] {
            app->model.currentItem.store(item);
            app->model.currentIndex = index;
        });
    }

    Shown Views()
    {
        return driver->Run([&] {
            Shown shown;
            shown.small = app->imgNowPlayingCover()->image().Get();
            shown.large = app->imgNowPlaying2()->image().Get();
            shown.reflection = app->imgNowPlaying2Reflection()->image().Get();
            if (const auto& flip = app->imgNowPlayingCover()->transitionState())
                shown.flipStart = flip->start;
            return shown;
        });
    }

    // Waits until every cover fetch started so far has arrived and its views have changed (or
    // stayed as they were).
    bool CoversSettled()
    {
        return driver->WaitFor([&] { return NowPlayingOf(*app).CoverFetchesInFlight() == 0; });
    }

    std::string ShownCoverId()
    {
        return driver->Run([&] { return NowPlayingOf(*app).ShownCoverId(); });
    }

    int CoverRequests() const { return fixtures::Attempts(*server, "cover"); }

    std::optional<fixtures::TemporaryHome> home;
    std::optional<fixtures::TestServer> server;
    std::vector<std::string> covers; // two distinct cover ids of the library
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
};

TEST_F(NowPlayingCoverTest, TheCoverIsScaledIntoBothViewsAndMirroredBelow)
{
    MakeCurrent(Song("a", covers[0]));
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    EXPECT_EQ(ShownCoverId(), covers[0]);

    driver->Run([&] {
        for (const auto& [view, side] :
            { std::pair { app->imgNowPlayingCover(), std::size_t { 74 } },
                std::pair { app->imgNowPlaying2(), std::size_t { 320 } } }) {
            SCOPED_TRACE(side);
            const UIImageRef image = view->image();
            ASSERT_TRUE(image);
            const CGImageRef bitmap = image->CGImage();
            ASSERT_EQ(CGImageGetWidth(bitmap), side);
            ASSERT_EQ(CGImageGetHeight(bitmap), side);
            EXPECT_EQ(Tint(bitmap->PixelAt(side / 2, side / 8)), 'r');
            EXPECT_EQ(Tint(bitmap->PixelAt(side / 2, side * 7 / 8)), 'b');
        }

        // The small cover flips over to the new one.
        const auto& flip = app->imgNowPlayingCover()->transitionState();
        ASSERT_TRUE(flip);
        EXPECT_EQ(flip->transition, UIViewAnimationTransitionFlipFromRight);
        EXPECT_TRUE(flip->cache);
        EXPECT_EQ(flip->duration, std::chrono::milliseconds(500));
        EXPECT_FALSE(app->imgNowPlaying2()->transitionState());

        // The reflection holds the cover itself, turned over by its view.
        const auto reflection = app->imgNowPlaying2Reflection();
        ASSERT_TRUE(reflection->image());
        EXPECT_EQ(reflection->image()->size().width, 500);
        EXPECT_EQ(reflection->image()->size().height, 300);
        EXPECT_EQ(reflection->transform(), CGAffineTransformMakeScale(1, -1));
        render::RenderOptions atEnd;
        atEnd.animationsAtEnd = true;
        const render::Surface drawn = render::RenderView(*reflection, 1, atEnd);
        const int width = cairo_image_surface_get_width(drawn.get());
        const int height = cairo_image_surface_get_height(drawn.get());
        EXPECT_EQ(Tint(SurfacePixel(drawn.get(), width / 2, height / 8)), 'b');
        EXPECT_EQ(Tint(SurfacePixel(drawn.get(), width / 2, height * 7 / 8)), 'r');

        // The fade laid over the reflection.
        EXPECT_TRUE(app->imgReflectionEffect()->image());

        if (const char* path = std::getenv("CALYXO_COVER_SNAPSHOT")) {
            const render::Surface screen
                = render::RenderView(*app->vcNowPlaying2()->view(), 2, atEnd);
            render::WritePNG(screen.get(), path);
        }
    });
}

TEST_F(NowPlayingCoverTest, AnEntryWithoutACoverShowsTheNoCoverImageWithoutARequest)
{
    MakeCurrent(Song("bare", " \t"));
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    EXPECT_EQ(ShownCoverId(), " \t");
    EXPECT_EQ(CoverRequests(), 0);
    driver->Run([&] {
        const UIImageRef noCover = UIImage::imageNamed(NoCoverImage);
        ASSERT_TRUE(noCover);
        const UIImageRef reflection = app->imgNowPlaying2Reflection()->image();
        ASSERT_TRUE(reflection);
        EXPECT_EQ(reflection->size().width, noCover->size().width);
        EXPECT_EQ(reflection->size().height, noCover->size().height);
        ASSERT_TRUE(app->imgNowPlaying2()->image());
        EXPECT_EQ(CGImageGetWidth(app->imgNowPlaying2()->image()->CGImage()), 320u);
        ASSERT_TRUE(app->imgNowPlayingCover()->image());
        EXPECT_EQ(CGImageGetWidth(app->imgNowPlayingCover()->image()->CGImage()), 74u);
    });
}

TEST_F(NowPlayingCoverTest, AnEntryWithTheCoverAlreadyShownNeitherReloadsNorFlips)
{
    // Without caching every load would be a request.
    driver->Run([&] { app->model.cacheLimitGb = 0; });
    MakeCurrent(Song("a", covers[0]), 0);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    ASSERT_EQ(CoverRequests(), 1);
    const Shown first = Views();
    ASSERT_TRUE(first.small && first.flipStart);

    MakeCurrent(Song("b", covers[0]), 1);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    EXPECT_EQ(CoverRequests(), 1);
    EXPECT_EQ(Views(), first);

    // A different cover does load.
    MakeCurrent(Song("c", covers[1]), 2);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    EXPECT_EQ(CoverRequests(), 2);
    EXPECT_EQ(ShownCoverId(), covers[1]);
    EXPECT_NE(Views().small, first.small);
}

// While a new entry's cover downloads, the views show the default cover rather than the one of
// the entry before; a skip within the album meanwhile asks for that cover no second time, and
// the one request shows it for the entry then current.
TEST_F(NowPlayingCoverTest, WhileACoverLoadsTheDefaultStandsAndOneRequestServesTheAlbum)
{
    MakeCurrent(Song("before", covers[1]), 0);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    const Shown before = Views();
    const std::vector<std::uint32_t> defaultSmall = driver->Run(
        [] { return fixtures::Picture(ScaleImage(UIImage::imageNamed(NoCoverImage), 74, 74)); });
    ASSERT_FALSE(defaultSmall.empty());

    // Long enough never to end by itself: the release below ends it.
    server->Set("delay-ms=600000");
    const int requests = CoverRequests();
    MakeCurrent(Song("first of the album", covers[0]), 1);
    NowPlayingOf(*app).LoadCoverArt();
    EXPECT_NE(Views().small, before.small);
    EXPECT_EQ(driver->Run([&] { return fixtures::Picture(app->imgNowPlayingCover()->image()); }),
        defaultSmall);
    EXPECT_NE(ShownCoverId(), covers[1]);

    MakeCurrent(Song("second of the album", covers[0]), 2);
    NowPlayingOf(*app).LoadCoverArt();
    EXPECT_EQ(driver->Run([&] { return NowPlayingOf(*app).CoverFetchesInFlight(); }), 1);

    server->Release("delay-ms");
    ASSERT_TRUE(CoversSettled());
    EXPECT_EQ(CoverRequests(), requests + 1);
    EXPECT_EQ(ShownCoverId(), covers[0]);
    driver->Run([&] {
        const CGImageRef small = app->imgNowPlayingCover()->image()->CGImage();
        EXPECT_EQ(Tint(small->PixelAt(37, 9)), 'r');
        EXPECT_EQ(Tint(small->PixelAt(37, 64)), 'b');
    });
}

// The user skipped on while the cover of the entry left behind was still downloading.
TEST_F(NowPlayingCoverTest, AFetchThatEndsAfterTheEntryChangedLeavesTheViewsAlone)
{
    MakeCurrent(Song("shown", covers[1]), 0);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    ASSERT_EQ(ShownCoverId(), covers[1]);
    const Shown before = Views();
    const int requests = CoverRequests();

    // Long enough never to end by itself: the release below ends it.
    server->Set("delay-ms=600000");
    MakeCurrent(Song("left behind", covers[0]), 1);
    // From a worker, as a track start asks for its cover.
    std::thread loader([&] { NowPlayingOf(*app).LoadCoverArt(); });
    const bool asked = driver->WaitFor([&] { return CoverRequests() > requests; });
    // The default cover stands in while the cover loads.
    const Shown waiting = Views();
    MakeCurrent(Song("next", covers[1]), 2);
    server->Release("delay-ms");
    loader.join();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(CoversSettled());

    EXPECT_NE(waiting, before);
    EXPECT_EQ(ShownCoverId(), std::string(NoCoverShownId));
    EXPECT_EQ(Views(), waiting);
}

// The entry changed after the image had arrived, while its views waited for the busy main thread.
TEST_F(NowPlayingCoverTest, AnEntryChangeWhileTheCoverWaitsForTheMainThreadLeavesTheViewsAlone)
{
    MakeCurrent(Song("shown", covers[1]), 0);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    ASSERT_EQ(ShownCoverId(), covers[1]);
    const Shown before = Views();
    const int requests = CoverRequests();

    server->Set("delay-ms=600000");
    MakeCurrent(Song("left behind", covers[0]), 1);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(driver->WaitFor([&] { return CoverRequests() > requests; }));
    // The default cover stands in while the cover loads.
    const Shown waiting = Views();

    const auto waiter = std::make_shared<CountingWaiter>();
    driver->Run([&] { RunLoop::Main().SetWaiter(waiter); });
    std::mutex mutex;
    std::condition_variable changed;
    bool busy = false, released = false;
    RunLoop::Main().Post([&] {
        std::unique_lock lock(mutex);
        busy = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return busy; }));
    }

    const std::uint64_t wakes = waiter->Wakes();
    server->Release("delay-ms");
    const bool posted = waiter->AwaitWakesAfter(wakes);
    app->model.currentItem.store(Song("next", covers[1]));
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(CoversSettled());
    driver->Run([&] { RunLoop::Main().SetWaiter(nullptr); });
    ASSERT_TRUE(posted);

    EXPECT_NE(waiting, before);
    EXPECT_EQ(ShownCoverId(), std::string(NoCoverShownId));
    EXPECT_EQ(Views(), waiting);
}

TEST_F(NowPlayingCoverTest, BecomingActiveReloadsTheQueueEntrysCoverWithoutFlipping)
{
    {
        std::lock_guard lock(app->model.queue->monitor);
        app->model.queue->items = { Song("first", covers[0]), Song("second", covers[1]) };
    }
    const auto becomeActive = [&] {
        driver->Run([&] { app->applicationDidBecomeActive(UIApplication::sharedApplication()); });
    };

    // No current entry, or one past the end of the queue: nothing changes.
    for (std::int32_t index : { -1, 2 }) {
        SCOPED_TRACE(index);
        driver->Run([&] { app->model.currentIndex = index; });
        const Shown before = Views();
        becomeActive();
        ASSERT_TRUE(CoversSettled());
        EXPECT_EQ(Views(), before);
        EXPECT_EQ(ShownCoverId(), NoCoverShownId);
    }

    MakeCurrent(Song("first", covers[0]), 0);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    const Shown loaded = Views();
    ASSERT_TRUE(loaded.small && loaded.flipStart);

    // Even the cover already shown is shown anew, in new images. The old ones are held here, so a
    // new image can't be told apart from an old one only by taking over its freed address.
    const auto held = driver->Run([&] {
        return std::vector<UIImageRef> { app->imgNowPlayingCover()->image(),
            app->imgNowPlaying2()->image(), app->imgNowPlaying2Reflection()->image() };
    });
    becomeActive();
    ASSERT_TRUE(CoversSettled());
    const Shown reloaded = Views();
    EXPECT_NE(reloaded.small, loaded.small);
    EXPECT_NE(reloaded.large, loaded.large);
    EXPECT_NE(reloaded.reflection, loaded.reflection);
    EXPECT_EQ(reloaded.flipStart, loaded.flipStart);
    EXPECT_EQ(ShownCoverId(), covers[0]);
    driver->Run([&] {
        const UIImageRef small = app->imgNowPlayingCover()->image();
        ASSERT_TRUE(small);
        EXPECT_EQ(small->size().width, 74);
        EXPECT_EQ(app->imgNowPlaying2Reflection()->transform(), CGAffineTransformMakeScale(1, -1));
    });

    // The queue entry at currentIndex counts, not the entry shown as now playing.
    driver->Run([&] { app->model.currentIndex = 1; });
    becomeActive();
    ASSERT_TRUE(CoversSettled());
    EXPECT_EQ(ShownCoverId(), covers[1]);
    EXPECT_EQ(Views().flipStart, loaded.flipStart);
    EXPECT_EQ(driver->EscapedFailures(), 0);
}

// The cover cache follows the audio cache bound, and while covers are kept the audio cache makes
// room for them on every fetch, cached or not.
TEST_F(NowPlayingCoverTest, FetchesKeepCoversAndMakeAudioRoomOnlyWhileTheBoundAllowsCaching)
{
    const fs::path audio = DocumentsFolder() / AudioCacheFolder;
    const fs::path coverCache = DocumentsFolder() / CoverCacheFolder;
    const fs::path track = audio / "old-track";
    struct Case {
        std::int64_t bound;
        std::string coverId;
        bool evicted;
        bool kept;
        int requests; // the fetch's own
    };
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 1000;
    for (const Case& c :
        { Case { 0, covers[0], false, false, 1 }, Case { 1, covers[0], true, true, 1 },
            // Already in the cache: no request, but the room is still made.
            Case { 1, covers[0], true, true, 0 }, Case { 1, " ", false, false, 0 },
            Case { huge, covers[1], false, true, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.bound << " '" << c.coverId << "'");
        fs::create_directories(audio);
        {
            std::ofstream(track, std::ios::binary | std::ios::trunc);
        }
        // Sparse: leaves less than the reserve free under a 1 GB bound.
        fs::resize_file(track, 990'000'000);
        driver->Run([&] { app->model.cacheLimitGb = c.bound; });
        const int requests = CoverRequests();

        EXPECT_TRUE(NowPlayingOf(*app).FetchCoverImage(c.coverId, true));
        EXPECT_EQ(CoverRequests() - requests, c.requests);
        EXPECT_EQ(!fs::exists(track), c.evicted);
        EXPECT_EQ(fs::exists(coverCache / c.coverId), c.kept);
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(coverCache))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(
        names, (std::set<std::string> { std::string(CoverScratchFile), covers[0], covers[1] }));
}

// A reload of the covers that lands after the current entry changed shows nothing of the entry it
// was made for.
TEST_F(NowPlayingCoverTest, AReloadThatLandsAfterTheEntryChangedLeavesTheViewsAlone)
{
    const auto first = Song("first", covers[0]), second = Song("second", covers[1]);
    {
        std::lock_guard lock(app->model.queue->monitor);
        app->model.queue->items = { first, second };
    }
    driver->Run([&] { app->model.cacheLimitGb = 0; });
    MakeCurrent(first, 0);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    const Shown before = Views();
    const int requests = CoverRequests();

    server->Set("delay-ms=600000");
    driver->Run([&] { app->applicationDidBecomeActive(UIApplication::sharedApplication()); });
    ASSERT_TRUE(driver->WaitFor([&] { return CoverRequests() > requests; }));
    MakeCurrent(second, 1);
    server->Release("delay-ms");
    ASSERT_TRUE(CoversSettled());

    EXPECT_EQ(ShownCoverId(), covers[0]);
    EXPECT_EQ(Views(), before);
}

// The paths on the main thread that show the cover of another entry.
enum class CoverPath { SkipNext, SkipPrevious, RowTapTakeOver, BecomingActive };

struct CoverPathCase {
    const char* name;
    CoverPath path;
};

void PrintTo(const CoverPathCase& c, std::ostream* out) { *out << c.name; }

class CoverPathTest : public NowPlayingCoverTest,
                      public testing::WithParamInterface<CoverPathCase> { };

// While the server holds the new cover back, the main loop goes on answering and the views show
// the default cover (or, for the same entry, the cover they show); the new one replaces it once
// it arrives.
TEST_P(CoverPathTest, TheMainLoopAnswersWhileTheServerHoldsTheCoverBack)
{
    // Every cover is downloaded: one read from the cache would not wait for the server.
    driver->Run([&] { app->model.cacheLimitGb = 0; });
    MakeCurrent(Song("shown", covers[0]), -1);
    NowPlayingOf(*app).LoadCoverArt();
    ASSERT_TRUE(CoversSettled());
    const auto next = Song("next", covers[1]);
    {
        std::lock_guard lock(app->model.queue->monitor);
        app->model.queue->items = { next };
    }
    driver->Run([&] { app->tblQueue()->reloadData(); });

    // Nothing plays, so either skip button and the next-track rule lead to the first entry.
    std::function<void()> path;
    switch (GetParam().path) {
    case CoverPath::SkipNext:
        path = [&] { app->OnSkipNextTouched(nullptr); };
        break;
    case CoverPath::SkipPrevious:
        path = [&] { app->OnSkipPreviousTouched(nullptr); };
        break;
    case CoverPath::RowTapTakeOver: {
        // Held ready as the entry fetched ahead; it has no stream, so it plays nothing.
        auto ahead = std::make_shared<StreamingPlayback>(true);
        ahead->item = next;
        ahead->holdPaused = true;
        app->model.nextPlayer.store(ahead);
        path = [&] { app->tblQueue()->TapRow(NSIndexPath::indexPathForRow(0, 0)); };
        break;
    }
    case CoverPath::BecomingActive:
        driver->Run([&] { app->model.currentIndex = 0; });
        path = [&] { app->applicationDidBecomeActive(UIApplication::sharedApplication()); };
        break;
    }
    const Shown before = Views();
    const int requests = CoverRequests();

    server->Set("delay-ms=600000");
    ASSERT_TRUE(MainLoopAnswersAfter(path)) << "the main thread waits for the cover";
    ASSERT_TRUE(driver->WaitFor([&] { return CoverRequests() > requests; }));
    if (GetParam().path == CoverPath::BecomingActive) {
        // The same entry again: its cover stays until the new copy lands.
        EXPECT_EQ(Views(), before);
        EXPECT_EQ(ShownCoverId(), covers[0]);
    } else {
        EXPECT_NE(Views(), before) << "the default cover stands while the new one loads";
        EXPECT_EQ(ShownCoverId(), std::string(NoCoverShownId));
    }

    server->Release("delay-ms");
    EXPECT_TRUE(driver->WaitFor([&] { return NowPlayingOf(*app).ShownCoverId() == covers[1]; }));
    EXPECT_NE(Views().small, before.small);
}

INSTANTIATE_TEST_SUITE_P(Paths, CoverPathTest,
    testing::Values(CoverPathCase { "SkipNext", CoverPath::SkipNext },
        CoverPathCase { "SkipPrevious", CoverPath::SkipPrevious },
        CoverPathCase { "RowTapTakeOver", CoverPath::RowTapTakeOver },
        CoverPathCase { "BecomingActive", CoverPath::BecomingActive }),
    [](const testing::TestParamInfo<CoverPathCase>& info) { return info.param.name; });

// Folder thumbnails load beside the list while the server holds them back: the list keeps
// answering, a cell shows no image until its own row's thumbnail lands, and a thumbnail that
// lands after its cell moved on to another row stays out of it.
TEST_F(NowPlayingCoverTest, BrowseThumbnailsLoadBesideTheList)
{
    driver->Run([&] { app->model.cacheLimitGb = 0; });
    // Covered and blank rows alternate, an even count: the cells taken back from the top come to
    // rows of the other kind.
    auto items = std::make_shared<std::vector<std::shared_ptr<NavItem>>>();
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        auto folder = std::make_shared<NavItem>("Folder " + n, "f" + n);
        folder->isFolder = true;
        folder->coverId = i % 2 == 0 ? covers[0] : std::string(" ");
        items->push_back(folder);
    }
    Ref<UITableView> table;
    // Row by row, whether the visible cells show a picture; nothing for rows out of view. A
    // covered row may hold the cover's room with an image of nothing while the cover loads.
    const auto images = [&] {
        return driver->Run([&] {
            std::vector<std::optional<bool>> shown;
            for (int row = 0; row < 30; ++row) {
                const auto cell
                    = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
                if (!cell) {
                    shown.push_back(std::nullopt);
                    continue;
                }
                // After the picture's width and height, its pixels.
                const auto picture = fixtures::Picture(cell->imageView()->image());
                shown.push_back(picture.size() > 2
                    && std::any_of(picture.begin() + 2, picture.end(),
                        [](std::uint32_t argb) { return argb >> 24 != 0; }));
            }
            return shown;
        });
    };
    const auto visibleCount = [](const std::vector<std::optional<bool>>& shown) {
        return std::count_if(
            shown.begin(), shown.end(), [](const auto& s) { return s.has_value(); });
    };
    int requests = CoverRequests();
    server->Set("delay-ms=600000");

    // The first cells of a new level.
    ASSERT_TRUE(MainLoopAnswersAfter([&] {
        const auto level = MakeListLevel(app.get(), items, ListKind::Folder, "Covers", {});
        table = level->Outlet<UITableView>("tbl1");
        app->ncMain()->pushViewController(level, false);
    })) << "the main thread waits for the thumbnails of a new level";
    ASSERT_TRUE(driver->WaitFor([&] { return CoverRequests() > requests; }));
    auto shown = images();
    ASSERT_GT(visibleCount(shown), 3);
    for (const auto& image : shown)
        EXPECT_NE(image, std::optional(true)) << "no picture before its thumbnail lands";

    // Reused cells: those of covered rows come to blank rows with their thumbnails still held,
    // those of blank rows to covered rows.
    requests = CoverRequests();
    ASSERT_TRUE(MainLoopAnswersAfter([&] {
        table->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(29, 0), UITableViewScrollPositionBottom, false);
    })) << "the main thread waits for the thumbnails of reused cells";
    ASSERT_TRUE(driver->WaitFor([&] { return CoverRequests() > requests; }));
    shown = images();
    ASSERT_GT(visibleCount(shown), 3);
    for (const auto& image : shown)
        EXPECT_NE(image, std::optional(true)) << "no picture before its thumbnail lands";

    server->Release("delay-ms");
    ASSERT_TRUE(CoversSettled());
    shown = images();
    for (int row = 0; row < 30; ++row) {
        SCOPED_TRACE(row);
        if (shown[row]) {
            EXPECT_EQ(*shown[row], row % 2 == 0);
        }
    }
}
