#pragma once

#include "platform/runtime/Object.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class UIApplication;
class UIWindow;

// The application's own object, named by the main interface file: it hears of launch,
// activation, memory warnings and termination, all on the main thread.
class UIApplicationDelegate : public virtual Object {
    CALYXO_OBJECT
public:
    // "application:didFinishLaunchingWithOptions:", once; the options are nothing.
    virtual bool didFinishLaunchingWithOptions(
        const Ref<UIApplication>& application, const Ref<Object>& options);
    // "applicationDidBecomeActive:", after launch and each time the window regains focus.
    virtual void applicationDidBecomeActive(const Ref<UIApplication>& application);
    // "applicationWillTerminate:", exactly once at an orderly end.
    virtual void applicationWillTerminate(const Ref<UIApplication>& application);
    // "applicationDidReceiveMemoryWarning:"
    virtual void applicationDidReceiveMemoryWarning(const Ref<UIApplication>& application);
};

// The running application. It is the owner of the main interface file, whose `delegate` outlet
// marks the application delegate, and it keeps the file's objects and the key window alive.
class UIApplication : public virtual Object {
    CALYXO_OBJECT
public:
    static Ref<UIApplication> sharedApplication();

    Ref<UIApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

    // Shown in the status strip. Any thread; the last writer wins.
    bool isNetworkActivityIndicatorVisible() const { return networkActivity.load(); }
    void setNetworkActivityIndicatorVisible(bool visible);

    // Ends the application in order: applicationWillTerminate: once on the main thread, then the
    // run loop stops and UIApplicationMain returns. Any thread (signals, window close, tests).
    void RequestTermination();
    // The window regained focus (the screen calls it): applicationDidBecomeActive:.
    void SendDidBecomeActive();
    // applicationDidReceiveMemoryWarning: (tests call it).
    void SendMemoryWarning();

    // Writes the screen as a PNG at the path; the screen installs it for --snapshot. Nothing by
    // default, and then --snapshot fails the launch.
    using SnapshotWriter = std::function<void(const std::string& path)>;
    static void SetSnapshotWriter(SnapshotWriter writer);

    // Used by UIWindow and UIApplicationMain.
    void KeepWindow(const std::shared_ptr<UIWindow>& window);
    void KeepObjects(std::vector<std::shared_ptr<Object>> objects);
    // Runs applicationWillTerminate: unless it ran already. Main thread.
    void Terminate();
    bool HasTerminated() const { return terminated; }
    // The interface goes: the windows, the interface file's objects, the delegate and any alert.
    // Main thread, while everything the interface uses still exists; UIApplicationMain calls it
    // last, and the test driver at the end of a test that built its own screens.
    void ReleaseInterface();

    UIApplication();

private:
    friend int UIApplicationMain(int, char*[], const char*, const char*);

    std::atomic<bool> networkActivity { false };
    std::vector<std::shared_ptr<UIWindow>> windows; // main thread
    std::vector<std::shared_ptr<Object>> fileObjects; // main thread
    bool terminated = false; // main thread
};

// The name of the main interface file in the bundle's interface folder.
inline constexpr const char* MainInterfaceFileName = "MainWindow";

// Loads the main interface file with the application as owner, takes the application delegate
// it marks, calls application:didFinishLaunchingWithOptions: and applicationDidBecomeActive:,
// and runs the main run loop on the calling thread, which is the main thread from then on.
// SIGINT and SIGTERM, RequestTermination, the end of a --snapshot PATH run and a stop of the run
// loop end it: applicationWillTerminate: once, then it returns 0. A failure that escapes launch
// is one console line and status 1, without the terminate callback. The class names are
// accepted for the platform's signature and must be nothing: the main file names the delegate.
int UIApplicationMain(
    int argc, char* argv[], const char* principalClassName, const char* delegateClassName);

} // namespace platform
