/*
 * Launches a sample application through UITestDriver and checks what it shows and how it ends.
 * RenderSampleDelegate wires a navigation controller, a table fed by SampleSource and an alert
 * button from named outlets. Delegate callbacks append to a log guarded by a mutex, which the test
 * thread reads as a copy. One test runs headless with --snapshot and inspects the PNG the program
 * writes. Another checks how ScreenOptions reads the environment. The WindowScreen fixture opens a
 * real window on a virtual X display and drives it by pushing SDL events, with points doubled to
 * pixels for scale 2.
 */
#include "RenderTestSupport.h"
#include "VirtualDisplay.h"

#include "platform/render/Screen.h"
#include "platform/render/ScreenLayout.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace render_test;

namespace {

// Guards events, which callbacks on the application's thread write while the test thread reads.
std::mutex logLock;
// Never cleared, so it holds the events of every test run in this process so far.
std::vector<std::string> events; // guarded by logLock

void Log(std::string event)
{
    std::lock_guard lock(logLock);
    events.push_back(std::move(event));
}

// Returns a copy, so callers inspect the log without holding the lock.
std::vector<std::string> Events()
{
    std::lock_guard lock(logLock);
    return events;
}

// Feeds three rows, each with a disclosure indicator. Choosing a row pushes a new screen titled
// with that row's text.
class SampleSource : public UITableViewSource {
    CALYXO_OBJECT
public:
    // Weak, so the source does not keep the controller alive.
    std::weak_ptr<UINavigationController> navigation;
    std::vector<std::string> rows { "One", "Two", "Three" };

    int numberOfRowsInSection(const Ref<UITableView>&, int) override
    {
        return static_cast<int>(rows.size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath& path) override
    {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::nullopt);
        // at() throws out_of_range for a row past the three in rows.
        cell->textLabel()->setText(rows.at(path.row));
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    void didSelectRowAtIndexPath(const Ref<UITableView>& table, const NSIndexPath& path) override
    {
        // Deselects the row with animation before the new screen is pushed.
        table->deselectRowAtIndexPath(path, true);
        auto screen = std::make_shared<UIViewController>();
        screen->setTitle(rows.at(path.row));
        auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 300, 30));
        label->setText("Chosen: " + rows.at(path.row));
        screen->view()->addSubview(label);
        Ref<UINavigationController>(navigation.lock())->pushViewController(screen, true);
    }
};

// Registered under the name RenderSampleSource, with the table selection selector bound to
// didSelectRowAtIndexPath. The static local runs the registration only once.
const ClassInfo& SampleSource::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<SampleSource, UITableViewSource>("RenderSampleSource")
              .Selector(
                  "tableView:didSelectRowAtIndexPath:", &SampleSource::didSelectRowAtIndexPath)
              .Register();
    return info;
}

class SampleAlertDelegate : public UIAlertViewDelegate {
public:
    // Logs the title of the pressed button. Pressing Escape is expected to log "clicked Cancel".
    void clickedButtonAtIndex(const Ref<UIAlertView>& alert, int index) override
    {
        Log("clicked " + alert->buttonTitleAtIndex(index));
    }
};

class RenderSampleDelegate : public UIApplicationDelegate {
    CALYXO_OBJECT
public:
    // Each outlet name must match one registered in StaticClass below. The same source serves as
    // both data source and delegate of the table.
    bool didFinishLaunchingWithOptions(const Ref<UIApplication>&, const Ref<Object>&) override
    {
        auto window = Outlet<UIWindow>("window");
        auto nav = Outlet<UINavigationController>("ncMain");
        nav->view()->setFrame(UIScreen::mainScreen().applicationFrame());
        window->addSubview(nav->view().Shared());
        window->makeKeyAndVisible();
        auto source = std::make_shared<SampleSource>();
        source->navigation = nav.Shared();
        auto table = Outlet<UITableView>("tblMain");
        table->setDataSource(source);
        table->setDelegate(source);
        table->reloadData();
        // Every press builds and shows a fresh alert with Cancel and one OK button.
        Outlet<UIBarButtonItem>("btnAlert")
            ->AddHandler([](const std::shared_ptr<UIBarButtonItem>&) {
                std::make_shared<UIAlertView>(std::string("Sample"), std::string("A message"),
                    std::make_shared<SampleAlertDelegate>(), std::string("Cancel"),
                    std::vector<std::string> { "OK" })
                    ->show();
            });
        return true;
    }
    void applicationDidBecomeActive(const Ref<UIApplication>&) override { Log("didBecomeActive"); }
    void applicationWillTerminate(const Ref<UIApplication>&) override { Log("willTerminate"); }
};

const ClassInfo& RenderSampleDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<RenderSampleDelegate, UIApplicationDelegate>("RenderSampleDelegate")
              .Outlet<UIWindow>("window")
              .Outlet<UINavigationController>("ncMain")
              .Outlet<UITableView>("tblMain")
              .Outlet<UIBarButtonItem>("btnAlert")
              .Register();
    return info;
}

// The classes must be registered before launch so the runtime can find the delegate by name. The
// program name is put in front of the arguments as argv[0].
std::unique_ptr<UITestDriver> Launch(std::vector<std::string> arguments)
{
    RegisterClasses<RenderSampleDelegate, SampleSource>();
    arguments.insert(arguments.begin(), "calyxo-render-test");
    return UITestDriver::LaunchApplication(std::move(arguments));
}

// Alpha above 200 and each channel within 30 of the accent colour.
bool IsAccent(const Rgba& p)
{
    UIColor a = UIColor::accentColor();
    return p.a > 200 && Near(p.r, int(a.red * 255), 30) && Near(p.g, int(a.green * 255), 30)
        && Near(p.b, int(a.blue * 255), 30);
}

// A headless screen at scale 2 is installed before launch. With --snapshot, the program writes the
// launched screen to the PNG and exits. Width 640 is 320 points at scale 2. Point y 24 lies just
// under a 20-point strip, and rows start at y 64.
TEST(ApplicationScreen, SnapshotRunWritesTheLaunchedScreenAndEndsInOrder)
{
    auto path = std::filesystem::temp_directory_path()
        / ("calyxo-app-" + std::to_string(getpid()) + ".png");
    auto screen = render::Screen::Install(render::ScreenOptions { true, 2 });
    auto driver = Launch({ "--snapshot", path.string() });
    EXPECT_EQ(driver->WaitForExit(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string> { "didBecomeActive", "willTerminate" }));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 640);
    EXPECT_TRUE(IsAccent(PixelAt(png, 10, 24, 2))) << "the navigation bar under the status strip";
    EXPECT_GT(CountPixels(png, CGRectMake(0, 64, 200, 44), 2, IsDark), 50)
        << "the first row's text";
    cairo_surface_destroy(png);
    std::filesystem::remove(path);
}

// Reads the options in this order. CALYXO_SCALE=3 gives scale 3. With DISPLAY set and no
// CALYXO_HEADLESS, the screen is windowed. A --snapshot argument or CALYXO_HEADLESS=1 makes it
// headless, as does having neither DISPLAY nor WAYLAND_DISPLAY. A negative scale falls back to 2.
TEST(ApplicationScreen, OptionsComeFromTheEnvironment)
{
    setenv("CALYXO_SCALE", "3", 1);
    setenv("DISPLAY", ":99", 1);
    unsetenv("CALYXO_HEADLESS");
    char name[] = "calyxo";
    char snapshot[] = "--snapshot";
    char* plain[] = { name, nullptr };
    // argc 3 counts the program, --snapshot and the path that follows it, leaving out the null
    // terminator.
    char* snapping[] = { name, snapshot, name, nullptr };
    EXPECT_EQ(render::ScreenOptions::FromEnvironment(1, plain).scale, 3);
    EXPECT_FALSE(render::ScreenOptions::FromEnvironment(1, plain).headless);
    EXPECT_TRUE(render::ScreenOptions::FromEnvironment(3, snapping).headless);
    setenv("CALYXO_HEADLESS", "1", 1);
    EXPECT_TRUE(render::ScreenOptions::FromEnvironment(1, plain).headless);
    unsetenv("CALYXO_HEADLESS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("CALYXO_SCALE", "-1", 1);
    EXPECT_TRUE(render::ScreenOptions::FromEnvironment(1, plain).headless);
    EXPECT_EQ(render::ScreenOptions::FromEnvironment(1, plain).scale, 2);
}

// The sample application in a window on a private X server.
class WindowScreen : public ::testing::Test {
protected:
    // Skips when no X server can start. The screen is installed on the application's thread
    // through Run. Setup then waits for the first drawn frame, so tests start from a visible
    // window.
    void SetUp() override
    {
        std::string whyNot;
        display = VirtualDisplay::Start(whyNot);
        if (!display)
            GTEST_SKIP() << "no virtual display: " << whyNot;
        driver = Launch({});
        driver->Run([&] { screen = render::Screen::Install(render::ScreenOptions { false, 2 }); });
        ASSERT_TRUE(screen->Window()) << "the window opened";
        ASSERT_TRUE(driver->WaitFor([&] { return screen->Window()->FramesDrawn() > 0; }));
    }
    void TearDown() override
    {
        // The driver is null when setup skipped before launch.
        if (!driver)
            return;
        // After the close test the program has already exited, so only a still running program is
        // terminated. Its screen is destroyed first, on the thread that installed it.
        if (!exited) {
            if (screen)
                driver->Run([&] { screen.reset(); });
            EXPECT_EQ(driver->Terminate(), 0);
        }
        // After an exit the screen still exists and is destroyed here; otherwise this reset does
        // nothing.
        screen.reset();
        driver.reset();
    }

    // SDL_PushEvent returns 1 only when the event was queued.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    // Points become pixels at scale 2, so (100, 130) is sent as (200, 260). A down followed by an
    // up makes one click.
    void ClickAt(CGPoint point)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = static_cast<int>(point.x * 2);
        e.button.y = static_cast<int>(point.y * 2);
        Push(e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        Push(e);
    }
    // Only a key-down event is pushed.
    void Key(SDL_Keycode key, std::uint16_t mod = KMOD_NONE)
    {
        SDL_Event e {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        Push(e);
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<UITestDriver> driver;
    std::unique_ptr<render::Screen> screen;
    bool exited = false;
};

TEST_F(WindowScreen, WindowShowsWhatTheSnapshotWritesAndAnswersMouseAndKeyboard)
{
    // Compares the window's last frame byte for byte with an offscreen render that has animations
    // at their end. 640 by 960 is the 320 by 480 point screen at scale 2.
    auto same = driver->Run([&] {
        screen->Window()->DrawNow();
        render::Surface shown = screen->Window()->LastFrame();
        render::RenderOptions end;
        end.animationsAtEnd = true;
        render::Surface snapshot = render::RenderScreen(2, end);
        int h = cairo_image_surface_get_height(shown.get()),
            stride = cairo_image_surface_get_stride(shown.get());
        return cairo_image_surface_get_width(shown.get()) == 640 && h == 960
            && std::equal(cairo_image_surface_get_data(shown.get()),
                cairo_image_surface_get_data(shown.get()) + h * stride,
                cairo_image_surface_get_data(snapshot.get()));
    });
    EXPECT_TRUE(same);

    // The first subview of the key window is the navigation controller's view, whose last subview
    // is its bar.
    auto nav = driver->Run([] {
        auto window = UIWindow::keyWindow();
        auto& container = window->subviews().front();
        return container->subviews().back(); // the navigation bar
    });
    auto bar = std::dynamic_pointer_cast<UINavigationBar>(nav);
    ASSERT_TRUE(bar);
    auto layout = driver->Run([&] { return render::LayOutNavigationBar(*bar); });
    ASSERT_TRUE(layout.right);
    // Clicks the middle of the right button. y 42 is the 20-point strip plus half of the 44-point
    // bar.
    ClickAt(CGPointMake(layout.right->origin.x + layout.right->size.width / 2, 20 + 22));
    ASSERT_TRUE(driver->WaitFor([] { return bool(UIAlertView::VisibleAlert()); }));
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(driver->WaitFor([] { return !UIAlertView::VisibleAlert(); }));
    EXPECT_EQ(Events().back(), "clicked Cancel");

    // y 130 is the 64-point top of the table plus one 44-point row plus half a row, so it hits the
    // middle of row "Two".
    ClickAt(CGPointMake(100, 64 + 44 + 22)); // the second row
    ASSERT_TRUE(
        driver->WaitFor([&] { return bar->topItem() && bar->topItem()->title() == "Two"; }));
    // Lets the push transition finish, so the back button's layout is final.
    driver->Settle();
    layout = driver->Run([&] { return render::LayOutNavigationBar(*bar); });
    ASSERT_TRUE(layout.back);
    ClickAt(CGPointMake(layout.back->origin.x + 10, 20 + 22));
    EXPECT_TRUE(driver->WaitFor([&] { return bar->topItem()->title() == "Sample"; }));
}

// Copy and paste go through the desktop's clipboard; a secure field puts nothing there.
TEST_F(WindowScreen, CopyInOneFieldAndPasteInAnotherThroughTheDesktopClipboard)
{
    // Fields are 31 points tall at y 100, 150 and 200. The clicks at 115, 165 and 215 land inside
    // each of them. The third field is secure.
    auto fields = driver->Run([&] {
        std::vector<std::shared_ptr<UITextField>> made;
        for (int i = 0; i < 3; ++i) {
            auto f = std::make_shared<UITextField>(CGRectMake(20, 100 + 50 * i, 280, 31));
            UIWindow::keyWindow()->addSubview(f);
            made.push_back(f);
        }
        made[0]->setText(std::string("copied text"));
        made[2]->setSecureTextEntry(true);
        made[2]->setText(std::string("s3cret"));
        return made;
    });
    // Selects all and copies in the first field, then waits until the desktop clipboard holds its
    // text.
    ClickAt(CGPointMake(100, 115));
    Key(SDLK_a, KMOD_LCTRL);
    Key(SDLK_c, KMOD_LCTRL);
    ASSERT_TRUE(driver->WaitFor([] {
        char* text = SDL_GetClipboardText();
        bool copied = text && std::string(text) == "copied text";
        SDL_free(text);
        return copied;
    }));
    // Select and copy in the secure field must leave the clipboard as it was. The paste into the
    // middle field, here with right Ctrl, must still give the first field's text.
    ClickAt(CGPointMake(100, 215));
    Key(SDLK_a, KMOD_LCTRL);
    Key(SDLK_c, KMOD_LCTRL);
    ClickAt(CGPointMake(100, 165));
    Key(SDLK_v, KMOD_RCTRL);
    // On failure, prints the field's actual text, read on the application's thread.
    EXPECT_TRUE(driver->WaitFor([&] { return fields[1]->text() == "copied text"; }))
        << driver->Run([&] { return fields[1]->text(); });
}

TEST_F(WindowScreen, AnUnchangedWindowSleepsAndDrawsNothingMore)
{
    driver->Settle();
    // Let the first frames after launch and the transitions settle.
    ASSERT_TRUE(driver->WaitFor([&] {
        auto w = UIWindow::keyWindow();
        return !render::NeedsAnotherFrame(*w, Clock::Now());
    }));
    std::uint64_t frames = driver->Run([&] { return screen->Window()->FramesDrawn(); });
    // Process user plus system time, the seconds and microseconds each summed, so every thread of
    // the process counts.
    auto cpu = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    auto before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    auto used = cpu() - before;
    // 50 ms over a 5-second sleep; the frame count must not move either.
    EXPECT_LT(used, std::chrono::milliseconds(50)) << "1 % of 5 s";
    EXPECT_EQ(driver->Run([&] { return screen->Window()->FramesDrawn(); }), frames);

    // A change draws exactly again.
    driver->Run([] { UIWindow::keyWindow()->setBackgroundColor(UIColor::blackColor()); });
    EXPECT_TRUE(driver->WaitFor([&] { return screen->Window()->FramesDrawn() > frames; }));
}

TEST_F(WindowScreen, OutputDeviceChangesReachTheAudioDeviceHandlerAndCaptureDevicesDoNot)
{
    // The handler records whether each device was added or removed.
    auto heard = std::make_shared<std::vector<bool>>(); // main thread
    driver->Run([&] {
        screen->Window()->SetAudioDeviceHandler([heard](bool added) { heard->push_back(added); });
    });
    SDL_Event e {};
    e.type = SDL_AUDIODEVICEADDED;
    // A capture device added first must not reach the handler.
    e.adevice.iscapture = 1; // a microphone is no output route
    Push(e);
    e.adevice.iscapture = 0;
    Push(e);
    e.type = SDL_AUDIODEVICEREMOVED;
    Push(e);
    // The size is read on the application's thread. Settle then gives a stray third call time to
    // show up before the exact comparison.
    ASSERT_TRUE(driver->WaitFor([&] { return driver->Run([&] { return heard->size(); }) >= 2; }));
    driver->Settle();
    // Expects only the output device's added and removed events, in order.
    EXPECT_EQ(driver->Run([&] { return *heard; }), (std::vector<bool> { true, false }));
}

TEST_F(WindowScreen, ClosingTheWindowEndsTheApplicationThroughItsTerminateCallback)
{
    // SDL_QUIT stands for closing the window. The program must exit with 0 after logging
    // willTerminate.
    SDL_Event e {};
    e.type = SDL_QUIT;
    Push(e);
    EXPECT_EQ(driver->WaitForExit(), 0);
    // Tells TearDown the program is gone, so it does not try to terminate it.
    exited = true;
    auto log = Events();
    EXPECT_EQ(std::count(log.begin(), log.end(), "willTerminate"), 1);
}

} // namespace
