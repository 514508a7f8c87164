// The launched program against a server that misbehaves on purpose: replies trickled a byte at a
// time, error texts of megabytes, and account changes while a fetch is under way. The platform
// clock runs fast here, so the request time-out passes in about a second and a half.

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/foundation/Clock.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIScreen.h"
#include "platform/xml/XmlSelection.h"
#include "screens/Alerts.h"
#include "screens/ViewControllerForList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Long enough for a request that ends at its time-out, however busy the machine; a reply
// trickled whole would take many times longer.
std::chrono::steady_clock::duration TimeOutBudget() { return Clock::ToReal(4 * XmlReplyTimeout); }

std::string FirstValue(const std::string& reply, const std::string& query)
{
    auto nodes = SelectReply(XmlDocument::Parse(reply)).Select(query);
    return nodes.empty() ? std::string() : nodes.front().Value();
}

std::size_t CodePoints(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

class HostileServerTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (app && app->indexWorker)
            app->indexWorker->WaitUntilEnded(std::chrono::seconds(30));
        if (driver)
            driver->Run([] {
                while (auto alert = UIAlertView::VisibleAlert())
                    alert->dismissWithClickedButtonIndex(0, false);
            });
        fixtures::EndProgram(driver, app);
    }

    void Launch(std::vector<std::string> serverArguments = {})
    {
        fixtures::TestServerOptions options;
        options.arguments = std::move(serverArguments);
        server.emplace(std::move(options));
        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
        fixtures::UseServer(*driver, *app, *server, 0);
    }

    void TapIndex()
    {
        driver->Click(driver->Run([&] { return app->btnArtists(); }));
    }

    bool Busy()
    {
        return driver->Run([&] {
            return !app->darkOverlayMain()->isHidden() || app->waitIconMain()->isAnimating()
                || !app->toolbarQueue()->isUserInteractionEnabled();
        });
    }

    bool IndexListShown()
    {
        return driver->Run([&] {
            auto levels = app->ncMain()->viewControllers();
            return levels.size() == 2
                && std::dynamic_pointer_cast<ViewControllerForList>(levels.back()) != nullptr;
        });
    }

    std::optional<std::string> AlertMessage()
    {
        return driver->Run([]() -> std::optional<std::string> {
            auto alert = UIAlertView::VisibleAlert();
            if (!alert)
                return std::nullopt;
            return alert->message().value_or("");
        });
    }

    fixtures::TemporaryHome home { "calyxo-hostile" };
    std::optional<fixtures::TestServer> server;
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
};

} // namespace

TEST_F(HostileServerTest, EveryXmlReplyMustComeWholeWithinItsTimeOut)
{
    fixtures::TestServer slow;
    std::string artist
        = FirstValue(LoadBody(HttpRequest(slow.Address("index")), XmlReplyLimitBytes),
            "/*/s:indexes/s:index/s:artist/@id");
    std::string playlist
        = FirstValue(LoadBody(HttpRequest(slow.Address("playlists")), XmlReplyLimitBytes),
            "/*/s:playlists/s:playlist/@id");
    ASSERT_FALSE(artist.empty());
    ASSERT_FALSE(playlist.empty());
    slow.Set("trickle=all");

    const auto cached = XmlDocument::Parse(R"(<r xmlns="urn:cached" status="ok"/>)");
    struct Case {
        const char* operation;
        std::string value;
    };
    for (const Case& c :
        std::vector<Case> { { "index", "" }, { "folder", artist }, { "playlists", "" },
            { "playlist", playlist }, { "search", "&artist=a" }, { "random", "&size=10" } }) {
        SCOPED_TRACE(c.operation);
        for (bool withCache : { false, true }) {
            std::optional<XmlDocument> answer;
            if (withCache)
                answer = cached;
            auto reply = std::async(std::launch::async, [&] {
                return LoadXmlReply(
                    slow.BaseUrl(), slow.Address(c.operation, c.value), std::move(answer), {});
            });
            ASSERT_EQ(reply.wait_for(TimeOutBudget()), std::future_status::ready)
                << "the trickled reply held the request past its time-out";
            XmlReply got = reply.get();
            // Failing as an unreachable server does: the cached answer, or none.
            EXPECT_EQ(got.outcome, withCache ? XmlReplyOutcome::Answer : XmlReplyOutcome::NoAnswer);
            if (withCache) {
                EXPECT_EQ(got.document->OuterXml(), cached.OuterXml());
            }
        }
    }
}

TEST_F(HostileServerTest, ATrickledIndexEndsInTheFetchFailedAlert)
{
    Launch({ "--trickle", "index" });
    TapIndex();
    ASSERT_TRUE(
        driver->WaitFor([] { return UIAlertView::VisibleAlert() != nullptr; }, TimeOutBudget()));
    EXPECT_EQ(AlertMessage(), std::string(NoAnswerMessage));
    EXPECT_TRUE(driver->WaitFor([&] {
        return app->darkOverlayMain()->isHidden() && !app->waitIconMain()->isAnimating()
            && !app->indexWorker->IsBusy();
    }));
    EXPECT_FALSE(IndexListShown());
}

TEST_F(HostileServerTest, CancelAbandonsTheIndexTransferAndTheNextTapListsAtOnce)
{
    Launch({ "--trickle", "index" });
    TapIndex();
    ASSERT_TRUE(driver->WaitFor([&] { return fixtures::Requests(*server, "index") == 1; }));
    auto abandoned = driver->Run([&] { return app->indexWorker; });
    driver->Tap(driver->Run([&] { return app->btnCancelNowPlayingActivity(); }));
    // Well before the time-out would have ended it.
    EXPECT_TRUE(abandoned->WaitUntilEnded(XmlReplyTimeout / 4));
    EXPECT_FALSE(Busy());

    // The server answers at once again; the new fetch lists whatever the old one still does.
    server->Release("trickle");
    TapIndex();
    EXPECT_TRUE(driver->WaitFor([&] {
        auto levels = app->ncMain()->viewControllers();
        return levels.size() == 2 && !app->indexItems.empty();
    }));
    abandoned->WaitUntilEnded(std::chrono::seconds(30));
    driver->Settle();
    EXPECT_FALSE(AlertMessage());
    EXPECT_EQ(driver->Run([&] { return app->ncMain()->viewControllers().size(); }), 2u);
}

TEST_F(HostileServerTest, AHugeErrorTextIsCutAndTheAlertKeepsItsButtonOnScreen)
{
    // 100,000 lines, about 4 MB, in the message of a failed reply.
    Launch({ "--refuse", "index", "--long-error", "100000" });
    TapIndex();
    ASSERT_TRUE(driver->WaitFor(
        [] { return UIAlertView::VisibleAlert() != nullptr; }, std::chrono::seconds(30)));
    std::string message = AlertMessage().value_or("");
    EXPECT_LE(CodePoints(message), MaxServerTextCodePoints);
    EXPECT_TRUE(message.ends_with("\u2026")) << message;
    EXPECT_TRUE(message.starts_with("line 000000000 of the error: ")) << message;
    driver->Run([] {
        auto alert = UIAlertView::VisibleAlert();
        CGRect screen = UIScreen::mainScreen().bounds();
        CGRect frame = alert->frame();
        EXPECT_GE(frame.origin.y, screen.origin.y);
        EXPECT_LE(frame.origin.y + frame.size.height, screen.origin.y + screen.size.height);
    });
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
}

TEST_F(HostileServerTest, AnAccountChangedDuringAFetchLeavesTheFetchWithItsOwnServer)
{
    Launch({ "--delay-ms", "20000" });
    const std::string first = server->BaseUrl();
    TapIndex();
    ASSERT_TRUE(driver->WaitFor([&] { return fixtures::Requests(*server, "index") == 1; }));
    // What closing the settings does meanwhile, with a far longer address in place of the old.
    const std::string other = "http://" + std::string(200, 'x') + ".example:4040";
    driver->Run([&] { app->SetAccount({ other, "someone-else", "enc:00" }); });
    ASSERT_TRUE(app->indexWorker->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_FALSE(AlertMessage());
    EXPECT_TRUE(IndexListShown());
    // The answer is cached under the server that gave it.
    auto stamp = FirstValue(LoadBody(HttpRequest(server->Address("index")), XmlReplyLimitBytes),
        "/*/s:indexes/@lastModified");
    auto name = IndexAnswerFileName(first, stamp);
    ASSERT_TRUE(name);
    EXPECT_TRUE(fs::exists(home.Path() / AnswerCacheFolder / *name));
}
