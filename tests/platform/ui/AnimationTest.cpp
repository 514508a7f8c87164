/*
 * Tests UIView animation blocks. Properties set between beginAnimations and commitAnimations take
 * their target values at once, while the view's animationState keeps the starting frame. The
 * delegate's did-stop selector is found by name through the ClassInfo registration. It is called
 * once, no earlier than the duration, and never from inside commitAnimations.
 */
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIView.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Records each selector call, and the time of the latest one, so the tests can check both what
// arrived and when it arrived.
class Stopped : public Object {
    CALYXO_OBJECT
public:
    std::vector<std::string> calls;
    Clock::time_point at;
    void WithContext(std::string id, std::any) { Note("context " + id); }
    void WithFlag(std::string id, bool finished)
    {
        Note("flag " + id + (finished ? " finished" : ""));
    }

private:
    void Note(std::string text)
    {
        calls.push_back(std::move(text));
        at = Clock::Now();
    }
};

const ClassInfo& Stopped::StaticClass()
{
    // A function-local static, so registration runs once no matter how often StaticClass is
    // called; setAnimationDidStopSelector refers to the two methods by these strings.
    static const ClassInfo& info = ClassBuilder<Stopped, Object>("TestAnimationDelegate")
                                       .Selector("WithContext", &Stopped::WithContext)
                                       .Selector("WithFlag", &Stopped::WithFlag)
                                       .Register();
    return info;
}

TEST(Animations, TargetValuesAtOnceAndTheDidStopSelectorOnceAfterTheDuration)
{
    UITestDriver driver;
    auto delegate = std::make_shared<Stopped>();
    // The view starts at y = -100, above the screen, and the animation block below moves it to y =
    // 44.
    auto view = driver.Run(
        [] { return Ref<UIView>(std::make_shared<UIView>(CGRectMake(0, -100, 320, 100))); });
    Clock::time_point committed;
    driver.Run([&] {
        UIView::beginAnimations("InfoPanelShowAnimation");
        UIView::setAnimationDuration(0.3);
        UIView::setAnimationDelegate(delegate);
        UIView::setAnimationDidStopSelector("WithFlag");
        view->setFrame(CGRectMake(0, 44, 320, 100));
        view->setAlpha(0.5);
        // Read before commit, so the 300 ms check below measures from no later than the commit
        // itself.
        committed = Clock::Now();
        UIView::commitAnimations();
        EXPECT_EQ(view->frame().origin.y, 44);
        EXPECT_EQ(view->alpha(), 0.5);
        EXPECT_EQ(view->animationState()->fromFrame.origin.y, -100);
        EXPECT_TRUE(delegate->calls.empty()) << "never inside commitAnimations";
    });
    ASSERT_TRUE(driver.WaitFor([&] { return !delegate->calls.empty(); }));
    // With a 0.3 s duration, the did-stop call must arrive at least 300 ms after the commit.
    EXPECT_GE(delegate->at - committed, std::chrono::milliseconds(300));
    // Nothing more arrives once the loop has run past a second duration.
    bool later = false;
    driver.Run([&] {
        // A timer 400 ms out runs past a second 300 ms duration, so a repeated did-stop call would
        // already be in the log by then.
        RunLoop::Main().ScheduleAfter(std::chrono::milliseconds(400), [&] { later = true; });
    });
    ASSERT_TRUE(driver.WaitFor([&] { return later; }));
    EXPECT_EQ(
        delegate->calls, (std::vector<std::string> { "flag InfoPanelShowAnimation finished" }));
}

TEST(Animations, ABlockWithAContextHandsTheContextOn)
{
    UITestDriver driver;
    auto delegate = std::make_shared<Stopped>();
    driver.Run([&] {
        UIView::beginAnimations("TrackInfoAnimation", std::make_shared<Object>());
        // Even a zero duration ends in a did-stop call, which WaitFor below waits for.
        UIView::setAnimationDuration(0);
        UIView::setAnimationDelegate(delegate);
        UIView::setAnimationDidStopSelector("WithContext");
        UIView::commitAnimations();
        // The first commit closed the only open block, so a second commit has nothing to close and
        // throws Failure.
        EXPECT_THROW(UIView::commitAnimations(), Failure) << "no block is open";
    });
    ASSERT_TRUE(driver.WaitFor([&] { return !delegate->calls.empty(); }));
    // WithContext receives the animation id and the context, but Stopped logs only the id.
    EXPECT_EQ(delegate->calls.front(), "context TrackInfoAnimation");
}

} // namespace
