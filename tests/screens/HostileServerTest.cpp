// The launched program against a server that trickles its replies a byte at a time, far below
// the pace a reply must keep. The platform clock runs fast here, so the request time-out passes
// in about a second and a half, while a trickled reply would take minutes to come whole: a fetch
// that waited for it would end in the server's list, never in the failure these tests wait for.

#include "screens/HostileServer.h"

#include <gtest/gtest.h>

using namespace hostile;

TEST_F(HostileServerTest, EveryTrickledXmlReplyFailsAsAnUnreachableServerDoes)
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
            XmlReply got = LoadXmlReply(
                slow.BaseUrl(), slow.Address(c.operation, c.value), std::move(answer), {});
            // Failing as an unreachable server does: the cached answer, or none; a request that
            // waited for the whole body would answer with the server's own.
            EXPECT_EQ(got.outcome, withCache ? XmlReplyOutcome::Answer : XmlReplyOutcome::NoAnswer);
            if (withCache) {
                EXPECT_EQ(got.document->OuterXml(), cached.OuterXml());
            }
        }
    }
}

TEST_F(HostileServerTest, ATrickledIndexEndsInTheFetchFailedAlert)
{
    LaunchWith({ "--trickle", "index" });
    TapIndex();
    // The fetch ends either way: in the alert at the time-out, or in the list had it waited for
    // the whole reply.
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            return UIAlertView::VisibleAlert() != nullptr
                || app->ncMain()->viewControllers().size() > 1;
        },
        std::chrono::seconds(90)));
    EXPECT_EQ(AlertMessage(), std::string(NoAnswerMessage));
    EXPECT_TRUE(driver->WaitFor([&] {
        return app->darkOverlayMain()->isHidden() && !app->waitIconMain()->isAnimating()
            && !fixtures::ListsOf(*app).indexWorker->IsBusy();
    }));
    EXPECT_FALSE(IndexListShown());
}
