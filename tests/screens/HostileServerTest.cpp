// The launched program against a server that misbehaves on purpose: replies trickled a byte at a
// time, and account changes while a fetch is under way. The platform
// clock runs fast here, so the request time-out passes in about a second and a half.

#include "screens/HostileServer.h"

#include <gtest/gtest.h>

using namespace hostile;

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
