// An underrun of a track streamed from the fixture music server: the server holds the stream
// back, the player runs dry, and the play controls wait for the data to come again.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/NavItem.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/TestServer.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/testing/UITestDriver.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelection.h"
#include "playback/PlaybackController.h"
#include "playback/StartRequest.h"
#include "playback/StreamingPlayback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace platform;
using namespace std::chrono_literals;

namespace {

// A song of the served library long enough to run dry well before its end.
std::shared_ptr<NavItem> LongSong(const fixtures::TestServer& server)
{
    const std::string reply = LoadBody(HttpRequest(server.Address("search")), 1 << 24);
    const auto document = XmlDocument::Parse(reply);
    for (const auto& match : SelectReply(document).Select(SearchResultsQuery)) {
        auto song = NavItemFromXml(match);
        if (!song->isFolder && song->durationSeconds >= 20)
            return song;
    }
    return nullptr;
}

class UnderrunTest : public testing::Test {
protected:
    void SetUp() override
    {
        home.emplace("calyxo-underrun");
        server.emplace();
        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
        // Nothing fetched ahead: the one stream is the track's.
        fixtures::UseServer(*driver, *app, *server, 0);
    }

    void TearDown() override
    {
        if (server)
            server->Release();
        if (app) {
            app->StopPlayback(true);
            if (auto stopped = app->model.player.load()) {
                EXPECT_TRUE(driver->WaitFor([&] { return stopped->cleanedUp.load(); }));
            }
        }
        fixtures::EndProgram(driver, app);
        server.reset();
    }

    bool PlayControlsEnabled()
    {
        return driver->Run(
            [&] { return app->btnPlay()->isEnabled() && app->btnPause2()->isEnabled(); });
    }

    std::optional<fixtures::TemporaryHome> home;
    std::optional<fixtures::TestServer> server;
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
};

TEST_F(UnderrunTest, AnUnderrunDisablesPlayAndPauseUntilDataComesAgain)
{
    auto song = LongSong(*server);
    ASSERT_TRUE(song);
    {
        std::lock_guard lock(app->model.queue->monitor);
        app->model.queue->items = { song };
    }
    app->RefreshQueueTable(false);
    // A few seconds of sound, then the server holds the stream back.
    server->Set("stall-after=49152");

    app->StartTrack({ .index = 0 });
    server->AwaitStalled();
    // The start marks playback playing only once it has shown the track, and under load the
    // track may run dry before that.
    ASSERT_TRUE(driver->WaitFor([&] {
        return PlaybackOf(*app).bufferStalled && !app->btnPlay()->isEnabled()
            && !app->btnPause2()->isEnabled() && app->model.playState == 1;
    })) << "an underrun is not a pause";
    const auto stalled = app->model.player.load();

    server->Release("stall-after");
    EXPECT_TRUE(driver->WaitFor([&] {
        return !PlaybackOf(*app).bufferStalled && app->btnPlay()->isEnabled()
            && app->btnPause2()->isEnabled();
    }));
    EXPECT_EQ(app->model.player.load(), stalled) << "the same track goes on";
    EXPECT_EQ(app->model.playState, 1);
}

} // namespace
