// Runs with the broken bundle: the bundle is fixed for the process at its first use.

#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace platform;

namespace {

std::atomic<int> delegateCalls { 0 };

// The class the broken main file names, so the launch fails at the view class it does not know.
class TestAppDelegate : public UIApplicationDelegate {
    CALYXO_OBJECT
public:
    bool didFinishLaunchingWithOptions(const Ref<UIApplication>&, const Ref<Object>&) override
    {
        ++delegateCalls;
        return true;
    }
    void applicationDidBecomeActive(const Ref<UIApplication>&) override { ++delegateCalls; }
    void applicationWillTerminate(const Ref<UIApplication>&) override { ++delegateCalls; }
};

const ClassInfo& TestAppDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<TestAppDelegate, UIApplicationDelegate>("TestAppDelegate").Register();
    return info;
}

TEST(Application, AFailedLaunchIsStatusOneWithoutTerminating)
{
    RegisterClasses<TestAppDelegate>();
    auto driver = UITestDriver::LaunchApplication({ "calyxo-test" });
    EXPECT_EQ(driver->WaitForExit(), 1);
    EXPECT_EQ(delegateCalls, 0);
}

} // namespace
