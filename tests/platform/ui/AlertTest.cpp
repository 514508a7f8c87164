/*
 * Drives UIAlertView on the UI thread through UITestDriver. Only one alert is visible at a time
 * while later ones wait their turn. The tests check the delegate callbacks for presenting and
 * clicking, check that button indexes start at the cancel button, and check that a message too
 * long for the screen is cut so the whole alert fits.
 */
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Writes each delegate callback into a shared log so the test can check their order across both
// alerts.
class Answers : public UIAlertViewDelegate {
public:
    explicit Answers(std::vector<std::string>& log)
        : log(log)
    {
    }
    void willPresentAlertView(const Ref<UIAlertView>& alert) override
    {
        log.push_back("present " + *alert->title());
    }
    void clickedButtonAtIndex(const Ref<UIAlertView>& alert, int index) override
    {
        log.push_back("clicked " + std::to_string(index) + " " + alert->buttonTitleAtIndex(index));
    }

private:
    // The referenced vector belongs to the test and must outlive every Answers that writes to it.
    std::vector<std::string>& log;
};

TEST(Alerts, OneAtATimeTheOthersWaitAndEachDeliversTheClickedButton)
{
    UITestDriver driver;
    std::vector<std::string> log;
    // Kept weak so the test can see when the alert drops its delegate without keeping it alive
    // itself.
    std::weak_ptr<Answers> firstDelegate;
    driver.Run([&] {
        // Neither alert nor delegate is kept by the code that shows them.
        auto d = std::make_shared<Answers>(log);
        firstDelegate = d;
        std::make_shared<UIAlertView>(
            "First", "one", d, "Cancel", std::vector<std::string> { "OK" })
            ->show();
        std::make_shared<UIAlertView>(
            "Second", "two", std::make_shared<Answers>(log), "Dismiss", std::vector<std::string> {})
            ->show();
    });
    EXPECT_EQ(driver.VisibleAlertTitle(), "First");
    // Read inside Run, on the UI thread; a count of 1 means Second is queued behind the visible
    // First.
    EXPECT_EQ(driver.Run([] { return UIAlertView::WaitingAlertCount(); }), 1);
    EXPECT_FALSE(firstDelegate.expired());

    // "OK" has index 1 because Cancel takes index 0, which is why the log shows "clicked 1 OK".
    EXPECT_TRUE(driver.AnswerAlert("OK"));
    EXPECT_TRUE(firstDelegate.expired()) << "a dismissed alert lets go of its delegate";
    EXPECT_EQ(driver.VisibleAlertTitle(), "Second");
    EXPECT_TRUE(driver.AnswerAlert("Dismiss"));
    EXPECT_EQ(driver.VisibleAlertTitle(), std::nullopt);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "present First", "clicked 1 OK", "present Second", "clicked 0 Dismiss" }));
}

TEST(Alerts, ButtonsAreNumberedFromTheCancelButtonAndOutsideIndexesFail)
{
    UITestDriver driver;
    driver.Run([] {
        // With a cancel title the indexes are Cancel 0, A 1 and B 2, so index 3 is past the end
        // and throws Failure.
        UIAlertView withCancel("T", std::nullopt, nullptr, "Cancel", { "A", "B" });
        EXPECT_EQ(withCancel.cancelButtonIndex(), 0);
        EXPECT_EQ(withCancel.buttonTitleAtIndex(2), "B");
        EXPECT_THROW(withCancel.buttonTitleAtIndex(3), Failure);
        // Without a cancel title, cancelButtonIndex is -1 and the other buttons start at index 0.
        UIAlertView without("T", "m", nullptr, std::nullopt, { "A" });
        EXPECT_EQ(without.cancelButtonIndex(), -1);
        EXPECT_EQ(without.buttonTitleAtIndex(0), "A");
        // A 1 by 1 proposal is smaller than any alert, so the size returned exceeds it: wider than
        // 1 and taller than 44.
        CGSize size = without.sizeThatFits(CGSizeMake(1, 1));
        EXPECT_GT(size.width, 1);
        EXPECT_GT(size.height, 44);
    });
}

} // namespace

TEST(Alerts, AMessageTooTallForTheScreenIsCutSoTheButtonsStayOnIt)
{
    UITestDriver driver;
    struct Case {
        const char* what;
        std::string message;
        bool cut;
    };
    std::string lines;
    // Five hundred lines, each holding one two-byte UTF-8 character, make a message far taller
    // than any screen.
    for (int i = 0; i < 500; ++i)
        lines += "\u00e9\n";
    for (const Case& c : std::vector<Case> {
             { "a short message", "The server did not answer.", false },
             { "five hundred lines", lines, true },
             { "a megabyte without a break", std::string(1 << 20, 'w'), true },
         }) {
        SCOPED_TRACE(c.what);
        driver.Run([&] {
            // A plain UIAlertViewDelegate with nothing overridden, because only the layout matters
            // here.
            auto alert = std::make_shared<UIAlertView>("Title", c.message,
                std::make_shared<UIAlertViewDelegate>(), "OK", std::vector<std::string> {});
            alert->show();
            CGRect screen = UIScreen::mainScreen().bounds();
            CGRect frame = alert->frame();
            // Both the top and the bottom edge of the alert must lie within the screen bounds.
            EXPECT_GE(frame.origin.y, screen.origin.y);
            EXPECT_LE(frame.origin.y + frame.size.height, screen.origin.y + screen.size.height);
            std::string shown = alert->message().value_or("");
            if (c.cut) {
                EXPECT_TRUE(shown.ends_with("\u2026"));
                // The ellipsis U+2026 takes three bytes in UTF-8, so dropping the last 3 bytes
                // leaves the part of the message that was kept, which must be a prefix of the
                // original.
                EXPECT_TRUE(c.message.starts_with(shown.substr(0, shown.size() - 3)));
                // A size above 3 bytes proves that some message text survived next to the
                // ellipsis.
                EXPECT_GT(shown.size(), 3u) << "more than the ellipsis fits";
            } else {
                EXPECT_EQ(shown, c.message);
            }
            // Dismissed inside the same Run so that the next case's alert shows at once instead of
            // waiting in the queue behind this one.
            alert->dismissWithClickedButtonIndex(0, false);
        });
    }
}
