/*
 * Launches a whole application through UITestDriver with a registered app delegate whose window,
 * navigation controller, table and bar button outlets are looked up by name. It checks the
 * lifecycle calls in order: launch, becoming active, memory warning, and exactly one termination,
 * whether that comes from SIGTERM, repeated requests or the driver. A table source pushes a screen
 * for each selected row, and a bar button shows an alert. The end-to-end test taps a row, goes
 * back and answers the alert, then compares the shared event log.
 */
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The application's callbacks write the log while the test body reads it, so both sides go through
// this lock.
std::mutex logLock;
std::vector<std::string> events; // guarded by logLock

void Log(std::string event)
{
    std::lock_guard lock(logLock);
    events.push_back(std::move(event));
}

std::vector<std::string> Events()
{
    std::lock_guard lock(logLock);
    // Returns a copy taken under the lock, so callers compare it after the lock has been released.
    return events;
}

// Feeds three rows to the table; selecting a row pushes a screen titled with that row and showing
// a "Chosen:" label.
class SampleSource : public UITableViewSource {
    CALYXO_OBJECT
public:
    // Weak, because the navigation controller is owned elsewhere; lock() at selection time needs
    // it to still be alive.
    std::weak_ptr<UINavigationController> navigation;
    std::vector<std::string> rows { "One", "Two", "Three" };

    int numberOfRowsInSection(const Ref<UITableView>&, int) override
    {
        return static_cast<int>(rows.size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>& table, const NSIndexPath& path) override
    {
        // Reuses a queued cell with the "Sample" identifier when the table has one, otherwise
        // creates a cell with that identifier.
        auto cell = table->dequeueReusableCellWithIdentifier("Sample");
        if (!cell)
            cell = std::make_shared<UITableViewCell>(
                UITableViewCellStyleDefault, std::string("Sample"));
        // at() throws for a row past the list instead of reading out of range.
        cell->textLabel()->setText(rows.at(path.row));
        return cell;
    }
    void didSelectRowAtIndexPath(const Ref<UITableView>& table, const NSIndexPath& path) override
    {
        table->deselectRowAtIndexPath(path, true);
        auto screen = std::make_shared<UIViewController>();
        screen->setTitle(rows.at(path.row));
        auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 300, 30));
        label->setText("Chosen: " + rows.at(path.row));
        screen->view()->addSubview(label);
        Ref<UINavigationController>(navigation.lock())->pushViewController(screen, true);
    }
};

// Registers the three table methods under their colon-separated selector names.
const ClassInfo& SampleSource::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<SampleSource, UITableViewSource>("TestSampleSource")
              .Selector("tableView:numberOfRowsInSection:", &SampleSource::numberOfRowsInSection)
              .Selector("tableView:cellForRowAtIndexPath:", &SampleSource::cellForRowAtIndexPath)
              .Selector(
                  "tableView:didSelectRowAtIndexPath:", &SampleSource::didSelectRowAtIndexPath)
              .Register();
    return info;
}

class SampleAlertDelegate : public UIAlertViewDelegate {
public:
    void clickedButtonAtIndex(const Ref<UIAlertView>& alert, int index) override
    {
        Log("clicked " + alert->buttonTitleAtIndex(index));
    }
};

class TestAppDelegate : public UIApplicationDelegate {
    CALYXO_OBJECT
public:
    // The outlets are filled from the names registered in StaticClass. The navigation controller's
    // view goes into the window and the window is shown. The source is set as both data source and
    // delegate, and the bar button is made to show a Cancel/OK alert.
    bool didFinishLaunchingWithOptions(const Ref<UIApplication>&, const Ref<Object>&) override
    {
        Log("didFinishLaunching");
        auto window = Outlet<UIWindow>("window");
        auto nav = Outlet<UINavigationController>("ncMain");
        window->addSubview(nav->view().Shared());
        window->makeKeyAndVisible();
        auto source = std::make_shared<SampleSource>();
        source->navigation = nav.Shared();
        auto table = Outlet<UITableView>("tblMain");
        table->setDataSource(source);
        table->setDelegate(source);
        table->reloadData();
        Outlet<UIBarButtonItem>("btnAlert")
            ->AddHandler([](const std::shared_ptr<UIBarButtonItem>&) {
                std::make_shared<UIAlertView>("Sample", "A message",
                    std::make_shared<SampleAlertDelegate>(), "Cancel",
                    std::vector<std::string> { "OK" })
                    ->show();
            });
        return true;
    }
    void applicationDidBecomeActive(const Ref<UIApplication>&) override { Log("didBecomeActive"); }
    void applicationWillTerminate(const Ref<UIApplication>&) override
    {
        // The log text differs off the main thread, so an expected "willTerminate" also proves the
        // call ran on the main thread.
        Log(RunLoop::IsMainThread() ? "willTerminate" : "willTerminate off the main thread");
    }
    void applicationDidReceiveMemoryWarning(const Ref<UIApplication>&) override
    {
        Log("memoryWarning");
    }
};

// The outlet names declared here are the ones that Outlet<T>("...") and driver->Outlet look up.
const ClassInfo& TestAppDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<TestAppDelegate, UIApplicationDelegate>("TestAppDelegate")
              .Outlet<UIWindow>("window")
              .Outlet<UINavigationController>("ncMain")
              .Outlet<UITableView>("tblMain")
              .Outlet<UIBarButtonItem>("btnAlert")
              .Register();
    return info;
}

class TestNavigationDelegate : public UINavigationControllerDelegate {
    CALYXO_OBJECT
public:
    void willShowViewController(
        const Ref<UINavigationController>&, const Ref<UIViewController>& controller, bool) override
    {
        Log("willShow " + controller->title().value_or(""));
    }
};

const ClassInfo& TestNavigationDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<TestNavigationDelegate, UINavigationControllerDelegate>(
            "TestNavigationDelegate")
              .Register();
    return info;
}

// The log is the process's: each case starts it empty.
class Application : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard lock(logLock);
        events.clear();
    }
};

// Every test calls this, so registering the same classes again must be harmless.
std::unique_ptr<UITestDriver> Launch()
{
    RegisterClasses<TestAppDelegate, TestNavigationDelegate>();
    return UITestDriver::LaunchApplication({ "calyxo-test" });
}

TEST_F(Application, LaunchThenSigtermCallsTheDelegateInOrderAndTerminatesOnce)
{
    auto driver = Launch();
    // By the time Launch returns, launching and becoming active have both been logged, in that
    // order.
    EXPECT_EQ(Events(), (std::vector<std::string> { "didFinishLaunching", "didBecomeActive" }));
    // Run waits for the warning to be delivered, so "memoryWarning" is logged before the
    // termination starts.
    driver->Run([] { UIApplication::sharedApplication()->SendMemoryWarning(); });
    // SIGTERM is raised on the test thread, yet the expected log requires willTerminate to run on
    // the main thread.
    std::raise(SIGTERM);
    EXPECT_EQ(driver->WaitForExit(), 0);
    EXPECT_EQ(Events(),
        (std::vector<std::string> {
            "didFinishLaunching", "didBecomeActive", "memoryWarning", "willTerminate" }));
}

TEST_F(Application, TerminationRequestedTwiceStillTerminatesOnce)
{
    auto driver = Launch();
    // Two requests are made, and the count below of exactly one "willTerminate" shows that the
    // second request does not terminate again.
    UIApplication::sharedApplication()->RequestTermination();
    UIApplication::sharedApplication()->RequestTermination();
    EXPECT_EQ(driver->WaitForExit(), 0);
    auto log = Events();
    EXPECT_EQ(std::count(log.begin(), log.end(), "willTerminate"), 1);
}

TEST_F(Application, TheNetworkActivityIndicatorTakesTheLastWrite)
{
    auto driver = Launch();
    auto app = UIApplication::sharedApplication();
    // Written on the test thread, then overwritten inside Run; read after Run returns, so the
    // later write is the one that must be seen.
    app->setNetworkActivityIndicatorVisible(true); // from the test's thread
    driver->Run([&] { app->setNetworkActivityIndicatorVisible(false); });
    EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
    EXPECT_EQ(driver->Terminate(), 0);
}

TEST_F(Application, TheSampleFileIsDrivenEndToEnd)
{
    auto driver = Launch();
    auto delegate = driver->Run([] { return UIApplication::sharedApplication()->delegate(); });
    auto nav = driver->Outlet<UINavigationController>(delegate, "ncMain");
    auto table = driver->Outlet<UITableView>(delegate, "tblMain");
    // The third row's label must be findable once the table has loaded its data.
    EXPECT_TRUE(driver->FindViewByText("Three"));

    // Row 1 is "Two" because rows are numbered from 0.
    driver->TapRow(table, NSIndexPath::indexPathForRow(1, 0));
    // Settle lets the push finish before the checks that follow.
    driver->Settle();
    EXPECT_EQ(nav->visibleViewController()->title(), "Two");
    EXPECT_TRUE(driver->FindViewByText("Chosen: Two"));
    EXPECT_FALSE(driver->FindViewByText("Three")) << "the list left the screen";
    std::string tree
        = driver->DumpViewTree(driver->Run([] { return Ref<UIView>(UIWindow::keyWindow()); }));
    // The dump lists each view with its frame and text; the navigation bar now carries the pushed
    // title.
    EXPECT_NE(tree.find("UINavigationBar (0, 0, 320, 44) \"Two\""), std::string::npos) << tree;

    driver->PressBack(nav);
    driver->Settle();
    EXPECT_EQ(nav->visibleViewController()->title(), "Sample");

    // Clicking the button runs the handler set at launch, which shows the "Sample" alert.
    driver->Click(driver->Outlet<UIBarButtonItem>(delegate, "btnAlert"));
    EXPECT_EQ(driver->VisibleAlertTitle(), "Sample");
    EXPECT_TRUE(driver->AnswerAlert("OK"));
    EXPECT_EQ(driver->VisibleAlertTitle(), std::nullopt);
    EXPECT_EQ(driver->Terminate(), 0);
    // TestNavigationDelegate logs "willShow" on the push and again on the way back; "clicked OK"
    // comes from SampleAlertDelegate.
    EXPECT_EQ(Events(),
        (std::vector<std::string> { "didFinishLaunching", "didBecomeActive", "willShow Two",
            "willShow Sample", "clicked OK", "willTerminate" }));
}

} // namespace
