/*
 * Runs the application: one process-wide application object keeps alive the windows and
 * interface-file objects, reaches its delegate through the "delegate" outlet and sends it launch,
 * activation, memory-warning and termination messages. UIApplicationMain installs a signal
 * watcher, posts the launch to the main run loop, runs the loop, then terminates and releases the
 * interface on that same thread. SIGINT and SIGTERM, like a finished snapshot, become
 * RequestTermination, which posts Terminate and a loop stop to the main thread. The snapshot
 * writer sits behind a mutex so it can be set from any thread.
 */
#include "platform/ui/UIApplication.h"

#include "platform/ui/UIAlertView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIThread.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

    std::mutex snapshotLock;
    UIApplication::SnapshotWriter snapshotWriter; // guarded by snapshotLock

    // Signals reach the loop through a pipe: the handler only writes one byte (all a handler may
    // safely do), and a watcher thread turns it into a termination request.
    int signalPipe[2] = { -1, -1 };

    extern "C" void OnTerminationSignal(int)
    {
        // errno is saved and restored because write may change it under the code the signal
        // interrupted.
        int saved = errno;
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
        errno = saved;
    }

    class SignalWatcher {
    public:
        SignalWatcher()
        {
            // O_CLOEXEC keeps the pipe's descriptors out of programs started with exec.
            if (pipe2(signalPipe, O_CLOEXEC) != 0)
                throw Failure(
                    FailureKind::Io, std::string("no signal pipe: ") + std::strerror(errno));
            watcher = std::thread([] {
                char byte = 0;
                // Byte 1 means a signal arrived; any other byte (the destructor writes 0) or a
                // failed read ends the thread.
                while (read(signalPipe[0], &byte, 1) == 1 && byte == 1)
                    UIApplication::sharedApplication()->RequestTermination();
            });
            struct sigaction action { };
            action.sa_handler = OnTerminationSignal;
            sigemptyset(&action.sa_mask);
            // SA_RESTART lets system calls the signal interrupts resume instead of failing with
            // EINTR.
            action.sa_flags = SA_RESTART;
            // The previous handlers are saved so the destructor can put them back.
            sigaction(SIGINT, &action, &oldInt);
            sigaction(SIGTERM, &action, &oldTerm);
        }
        ~SignalWatcher()
        {
            // Handlers are restored before the pipe closes, so a later signal no longer writes
            // into it.
            sigaction(SIGINT, &oldInt, nullptr);
            sigaction(SIGTERM, &oldTerm, nullptr);
            char stop = 0;
            // The zero byte wakes the watcher's blocking read and ends its loop, so join returns.
            [[maybe_unused]] ssize_t n = write(signalPipe[1], &stop, 1);
            watcher.join();
            close(signalPipe[0]);
            close(signalPipe[1]);
            signalPipe[0] = signalPipe[1] = -1;
        }

    private:
        std::thread watcher;
        struct sigaction oldInt { };
        struct sigaction oldTerm { };
    };

} // namespace

const ClassInfo& UIApplicationDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UIApplicationDelegate, Object>("UIApplicationDelegate").Register();
    return info;
}

bool UIApplicationDelegate::didFinishLaunchingWithOptions(
    const Ref<UIApplication>&, const Ref<Object>&)
{
    return true;
}
void UIApplicationDelegate::applicationDidBecomeActive(const Ref<UIApplication>&) { }
void UIApplicationDelegate::applicationWillTerminate(const Ref<UIApplication>&) { }
void UIApplicationDelegate::applicationDidReceiveMemoryWarning(const Ref<UIApplication>&) { }

const ClassInfo& UIApplication::StaticClass()
{
    // The delegate is declared as an outlet, so a connect element in an interface file can set it,
    // and delegate() reads it back by that name.
    static const ClassInfo& info = ClassBuilder<UIApplication, Object>("UIApplication")
                                       .NoFactory()
                                       .Outlet<UIApplicationDelegate>("delegate")
                                       .Register();
    return info;
}

UIApplication::UIApplication() = default;

Ref<UIApplication> UIApplication::sharedApplication()
{
    // Never destroyed: workers may still reach it while the process exits.
    static const std::shared_ptr<UIApplication>& application
        = *new std::shared_ptr<UIApplication>(std::make_shared<UIApplication>());
    return Ref<UIApplication>(application);
}

Ref<UIApplicationDelegate> UIApplication::delegate() const
{
    return Outlet<UIApplicationDelegate>("delegate");
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> value)
{
    SetIvar("delegate", std::move(value));
}

void UIApplication::setNetworkActivityIndicatorVisible(bool visible)
{
    // exchange reads and stores in one step, so only a real change asks for a redraw, whichever
    // thread calls.
    if (networkActivity.exchange(visible) == visible)
        return;
    // Redraw requests are made on the main thread; other callers post them there.
    if (RunLoop::IsMainThread())
        UIView::RequestRedraw();
    else
        RunLoop::Main().Post([] { UIView::RequestRedraw(); });
}

void UIApplication::KeepWindow(const std::shared_ptr<UIWindow>& window)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // A window kept twice is stored once.
    if (std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.push_back(window);
}

void UIApplication::KeepObjects(std::vector<std::shared_ptr<Object>> objects)
{
    CALYXO_ASSERT_MAIN_THREAD();
    for (auto& o : objects)
        fileObjects.push_back(std::move(o));
}

void UIApplication::Terminate()
{
    CALYXO_ASSERT_MAIN_THREAD();
    // However many paths reach it, the delegate hears applicationWillTerminate once per run;
    // UIApplicationMain clears the flag when a new run launches.
    if (terminated)
        return;
    terminated = true;
    if (auto d = delegate()) {
        Ref<UIApplication> self(SharedAs<UIApplication>());
        uidetail::Dispatch("application delegate", [&] { d->applicationWillTerminate(self); });
    }
}

void UIApplication::ReleaseInterface()
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Alerts go first without any delegate hearing of it, then the kept windows and file objects,
    // and last the delegate outlet.
    UIAlertView::DropAll();
    windows.clear();
    fileObjects.clear();
    setDelegate(nullptr);
}

void UIApplication::RequestTermination()
{
    // Callable from any thread, the signal watcher included: the work is posted, and Terminate
    // runs before the loop stops, so applicationWillTerminate is heard before Run returns.
    RunLoop::Main().Post([] {
        sharedApplication()->Terminate();
        RunLoop::Main().Stop();
    });
}

void UIApplication::SendDidBecomeActive()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) {
        Ref<UIApplication> self(SharedAs<UIApplication>());
        uidetail::Dispatch("application delegate", [&] { d->applicationDidBecomeActive(self); });
    }
}

void UIApplication::SendMemoryWarning()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) {
        Ref<UIApplication> self(SharedAs<UIApplication>());
        uidetail::Dispatch(
            "application delegate", [&] { d->applicationDidReceiveMemoryWarning(self); });
    }
}

void UIApplication::SetSnapshotWriter(SnapshotWriter writer)
{
    std::lock_guard lock(snapshotLock);
    snapshotWriter = std::move(writer);
}

int UIApplicationMain(
    int argc, char* argv[], const char* principalClassName, const char* delegateClassName)
{
    // Class names are refused with exit status 1 before anything starts; the delegate must come
    // from the main interface file.
    if (principalClassName || delegateClassName) {
        ConsoleLine("UIApplicationMain: the main interface file names the application delegate; "
                    "class names are not used");
        return 1;
    }
    std::optional<std::string> snapshotPath;
    for (int i = 1; i < argc; ++i) {
        // --snapshot takes the next argument as its path; a trailing --snapshot with no path is
        // ignored, and a later one wins.
        if (std::string_view(argv[i]) == "--snapshot" && i + 1 < argc)
            snapshotPath = argv[++i];
    }

    Ref<UIApplication> app = UIApplication::sharedApplication();
    // The watcher lives for the whole run; when UIApplicationMain returns, its destructor restores
    // the old handlers and joins its thread.
    SignalWatcher signals;
    bool launchFailed = false;
    RunLoop& loop = RunLoop::Main();
    // Launch is posted rather than run directly, so it happens inside the running loop on the main
    // thread.
    loop.Post([&] {
        // A run of its own: an earlier run in this process (a test's) has ended already.
        app->terminated = false;
        try {
            auto objects = LoadInterfaceFile(MainInterfaceFileName, app.Shared());
            // The top-level objects are handed to the application to keep, since objects goes out
            // of scope when this task ends.
            app->KeepObjects(std::move(objects.topLevelObjects));
            Ref<UIApplicationDelegate> delegate = app->delegate();
            if (!delegate)
                throw Failure(FailureKind::UsedNothing,
                    std::string("interface file ") + MainInterfaceFileName
                        + " connects no application delegate");
            // These two calls go straight to the delegate rather than through Dispatch, so
            // anything they throw reaches the catch below and fails the launch.
            delegate->didFinishLaunchingWithOptions(app, nullptr);
            delegate->applicationDidBecomeActive(app);
            if (snapshotPath) {
                UIApplication::SnapshotWriter writer;
                {
                    std::lock_guard lock(snapshotLock);
                    // The writer is copied under the lock and then used without holding it.
                    writer = snapshotWriter;
                }
                if (!writer)
                    throw Failure(FailureKind::InvalidOperation,
                        "--snapshot needs the screen, which is not linked");
                // After what launch posted has run.
                loop.Post([writer, path = *snapshotPath] {
                    writer(path);
                    // Once the snapshot is written, the application ends through the usual
                    // termination path.
                    UIApplication::sharedApplication()->RequestTermination();
                });
            }
        } catch (...) {
            ConsoleFailureLine("launch failed", std::current_exception());
            launchFailed = true;
            // A failed launch stops the loop, and UIApplicationMain returns 1 without calling
            // Terminate or ReleaseInterface.
            RunLoop::Main().Stop();
        }
    });
    loop.Run();
    if (launchFailed)
        return 1;
    // A stop that did not come through RequestTermination still ends in order, here on the
    // thread that ran the loop.
    app->Terminate();
    // The interface goes while its thread is still the main thread and everything it uses exists.
    app->ReleaseInterface();
    return 0;
}

} // namespace platform
