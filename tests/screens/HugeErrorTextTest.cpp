// A failed reply whose error text runs to megabytes, through the launched program at the normal
// clock: the reply itself takes a while to make, send and parse.

#include "screens/HostileServer.h"

#include <gtest/gtest.h>

using namespace hostile;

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
