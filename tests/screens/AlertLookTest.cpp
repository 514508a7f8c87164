/*
 * Checks that every alert delegate gets the same backdrop look, and that both delegate classes can
 * be made by name through the runtime. Each parameter case supplies a factory for a fresh
 * delegate. The alert is built and shown in one driver run, then inspected in a second run through
 * `UIAlertView::VisibleAlert()`. The checks cover the rearmost subview's image view: its alpha,
 * its 30-point caps, and its frame set 15 points out from the alert's fitted size on every side.
 */
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/Alerts.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/RestyleAlert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace platform;

namespace {

// The name labels the instance and its printout. `make` is called once per test, so no delegate is
// shared between cases.
struct DelegateCase {
    const char* name;
    std::function<std::shared_ptr<UIAlertViewDelegate>()> make;
};

// Lets gtest print a case by its name instead of by the bytes of the struct.
void PrintTo(const DelegateCase& c, std::ostream* out) { *out << c.name; }

// Each call returns a new general delegate with only `kind` set; every other field keeps its
// default.
std::shared_ptr<UIAlertViewDelegate> GeneralOfKind(AlertKind kind)
{
    auto delegate = std::make_shared<GeneralAlertDelegate>();
    delegate->kind = kind;
    return delegate;
}

class AlertLookTest : public testing::TestWithParam<DelegateCase> { };

// Every alert, whatever delegate serves it, is drawn on the stretched backdrop.
TEST_P(AlertLookTest, EveryAlertIsShownOnTheBackdrop)
{
    UITestDriver driver;
    driver.Run([&] {
        auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
            std::string("A message long enough to wrap onto a second line of the alert"),
            GetParam().make(), std::string(CancelButtonTitle),
            std::vector<std::string> { "Another", "A third" });
        alert->show();
    });
    // Inspection runs separately from `show()`, so it reads the alert only after the showing run
    // has returned.
    driver.Run([] {
        Ref<UIAlertView> alert = UIAlertView::VisibleAlert();
        ASSERT_TRUE(alert);
        ASSERT_FALSE(alert->subviews().empty());
        auto backdrop = std::dynamic_pointer_cast<UIImageView>(alert->subviews().front());
        ASSERT_TRUE(backdrop) << "the backdrop is not the rearmost subview";
        EXPECT_DOUBLE_EQ(backdrop->alpha(), 0.94);
        ASSERT_TRUE(backdrop->image());
        EXPECT_EQ(backdrop->image()->leftCapWidth(), 30);
        EXPECT_EQ(backdrop->image()->topCapHeight(), 30);
        // Worked example: a fitted size of 280×140 gives an expected backdrop frame of (-15, -15,
        // 310, 170).
        CGSize fitting = alert->sizeThatFits(CGSizeMake(1, 1));
        CGRect frame = backdrop->frame();
        EXPECT_DOUBLE_EQ(frame.origin.x, -15);
        EXPECT_DOUBLE_EQ(frame.origin.y, -15);
        EXPECT_DOUBLE_EQ(frame.size.width, fitting.width + 30);
        EXPECT_DOUBLE_EQ(frame.size.height, fitting.height + 30);
        // A zero contents rect here; the no-image run expects (0, 0, 1, 1) instead.
        EXPECT_TRUE(alert->layer().contentsRect == CGRectMake(0, 0, 0, 0));
        // Exactly one image view must exist, so a second backdrop added by the delegate would fail
        // here.
        EXPECT_EQ(std::count_if(alert->subviews().begin(), alert->subviews().end(),
                      [](const auto& view) { return dynamic_cast<UIImageView*>(view.get()); }),
            1);
    });
}

// The last lambda names each instance after its case, so every case name must be unique and usable
// as a test name.
INSTANTIATE_TEST_SUITE_P(Delegates, AlertLookTest,
    testing::Values(
        DelegateCase { "Dummy", [] { return std::make_shared<DummyUIAlertViewDelegate>(); } },
        DelegateCase { "GeneralPlain", [] { return std::make_shared<GeneralAlertDelegate>(); } },
        DelegateCase { "GeneralFailure", [] { return GeneralOfKind(AlertKind::GeneralFailure); } },
        DelegateCase { "ServerError", [] { return GeneralOfKind(AlertKind::ServerError); } },
        DelegateCase {
            "CertificateQuestion", [] { return GeneralOfKind(AlertKind::CertificateQuestion); } },
        DelegateCase { "ClearQueueConfirmation",
            [] { return GeneralOfKind(AlertKind::ClearQueueConfirmation); } }),
    [](const auto& info) { return std::string(info.param.name); });

// Both delegates are known by name and made by their plain constructor, as
// interface files and the runtime make them.
TEST(AlertDelegateClassesTest, AreRegisteredAndCreatableByName)
{
    // Both class objects are touched before the lookups by name below.
    DummyUIAlertViewDelegate::StaticClass();
    GeneralAlertDelegate::StaticClass();
    auto dummy = Runtime::Create("DummyUIAlertViewDelegate");
    ASSERT_TRUE(dummy);
    EXPECT_TRUE(dummy->IsKindOfClass("UIAlertViewDelegate"));
    EXPECT_TRUE(dummy->RespondsToSelector("willPresentAlertView:"));
    auto general
        = std::dynamic_pointer_cast<GeneralAlertDelegate>(Runtime::Create("GeneralAlertDelegate"));
    ASSERT_TRUE(general);
    // `init` is sent through the runtime; the checks that follow read the state it leaves.
    general->Perform("init");
    EXPECT_EQ(general->kind, AlertKind::None);
    EXPECT_TRUE(general->certificateHost.empty());
    EXPECT_TRUE(general->certificateText.empty());
    EXPECT_TRUE(general->app.expired());
    EXPECT_TRUE(general->RespondsToSelector("alertView:clickedButtonAtIndex:"));
}

} // namespace
