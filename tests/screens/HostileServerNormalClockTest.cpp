// The launched program against a misbehaving server at the normal clock: an error text that runs
// to megabytes takes a while to make, send and parse, and a fetch that is cut short or changed
// under way must be seen to end well within a request time-out of its own length.

#include "platform/ui/UIButton.h"
#include "screens/HostileServer.h"

#include <gtest/gtest.h>

using namespace hostile;

TEST_F(HostileServerTest, AHugeErrorTextIsCutAndTheAlertKeepsItsButtonOnScreen)
{
    // 100,000 lines, about 4 MB, in the message of a failed reply.
    LaunchWith({ "--refuse", "index", "--long-error", "100000" });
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

TEST_F(HostileServerTest, CancelAbandonsTheIndexTransferAndTheNextTapListsAtOnce)
{
    LaunchWith({ "--trickle", "index" });
    TapIndex();
    ASSERT_TRUE(driver->WaitFor([&] { return fixtures::Requests(*server, "index") == 1; }));
    auto abandoned = driver->Run([&] { return fixtures::ListsOf(*app).indexWorker; });
    driver->Tap(driver->Run([&] { return app->btnCancelNowPlayingActivity(); }));
    // Long before the time-out would have ended the transfer.
    EXPECT_TRUE(abandoned->WaitUntilEnded(XmlReplyTimeout / 2));
    EXPECT_FALSE(Busy());

    // The server answers at once again; the new fetch lists whatever the old one still does.
    server->Release("trickle");
    TapIndex();
    EXPECT_TRUE(driver->WaitFor([&] {
        auto levels = app->ncMain()->viewControllers();
        return levels.size() == 2 && !fixtures::ListsOf(*app).indexItems.empty();
    }));
    abandoned->WaitUntilEnded(std::chrono::seconds(30));
    driver->Settle();
    EXPECT_FALSE(AlertMessage());
    EXPECT_EQ(driver->Run([&] { return app->ncMain()->viewControllers().size(); }), 2u);
}

TEST_F(HostileServerTest, AnAccountChangedDuringAFetchLeavesTheFetchWithItsOwnServer)
{
    // Every reply waits until the test lets it go, so the change surely falls inside the fetch.
    LaunchWith({ "--delay-ms", "3600000" });
    const std::string first = server->BaseUrl();
    TapIndex();
    ASSERT_TRUE(driver->WaitFor([&] { return fixtures::Requests(*server, "index") == 1; }));
    // What closing the settings does meanwhile, with a far longer address in place of the old.
    const std::string other = "http://" + std::string(200, 'x') + ".example:4040";
    driver->Run([&] { app->model.SetAccount({ other, "someone-else", "enc:00" }); });
    server->Release("delay-ms");
    ASSERT_TRUE(fixtures::ListsOf(*app).indexWorker->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_FALSE(AlertMessage());
    EXPECT_TRUE(IndexListShown());
    // The answer is cached under the server that gave it.
    auto stamp = FirstValue(LoadBody(HttpRequest(server->Address("index")), XmlReplyLimitBytes),
        "/*/s:indexes/@lastModified");
    auto name = IndexAnswerFileName(first, stamp);
    ASSERT_TRUE(name);
    EXPECT_TRUE(fs::exists(home->Path() / AnswerCacheFolder / *name));
}
