// Runs with a bundle that has no images: the bundle is fixed for the process at its first use.

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/Alerts.h"
#include "screens/DummyUIAlertViewDelegate.h"

#include <gtest/gtest.h>

using namespace platform;

// A bundle without the backdrop image still shows the alert, in its own plain
// look.
TEST(AlertLookWithoutImageTest, AlertIsShownAsItIs)
{
    UITestDriver driver;
    driver.Run([] {
        auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
            std::string(NoAnswerMessage), std::make_shared<DummyUIAlertViewDelegate>(),
            std::string(DismissButtonTitle), std::vector<std::string> {});
        alert->show();
    });
    EXPECT_EQ(driver.VisibleAlertTitle(), std::string(AlertTitle));
    driver.Run([] {
        Ref<UIAlertView> alert = UIAlertView::VisibleAlert();
        for (const auto& view : alert->subviews())
            EXPECT_FALSE(dynamic_cast<UIImageView*>(view.get()));
        EXPECT_TRUE(alert->layer().contentsRect == CGRectMake(0, 0, 1, 1));
    });
    EXPECT_TRUE(driver.AnswerAlert(std::string(DismissButtonTitle)));
}
