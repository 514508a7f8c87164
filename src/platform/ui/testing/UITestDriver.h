#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

// Drives the toolkit the way a person would, for tests. The driver runs the main run loop on a
// thread of its own, which is the platform's main thread; every action and read below runs
// there through post-and-wait, so the test's thread never touches a view. Failures raised on
// the main thread come back to the caller.
//
// When the driver ends it stops the loop and fails the running test if the dispatch counted
// more escaped failures than the test announced with ExpectEscapedFailures.
class UITestDriver {
public:
    // A bare main loop: the test builds its screens with Run.
    UITestDriver();
    // The application: UIApplicationMain runs on the driver's thread with these arguments (the
    // first is the program name); returns once launch has finished or failed.
    static std::unique_ptr<UITestDriver> LaunchApplication(std::vector<std::string> arguments);
    ~UITestDriver();
    UITestDriver(const UITestDriver&) = delete;
    UITestDriver& operator=(const UITestDriver&) = delete;

    // Runs f on the main thread and gives back its result (or its failure).
    template <typename F> auto Run(F&& f) -> std::invoke_result_t<F&>
    {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            RunLoop::Main().PostAndWait([&] { f(); });
        } else {
            std::optional<R> result;
            RunLoop::Main().PostAndWait([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // Waits until condition holds; false after the time-out. A poll: the condition is evaluated
    // on the main thread, between its turns, every few milliseconds, so whatever the main thread
    // had posted or timed before runs first. The time-out is real time, so a faster platform
    // clock never makes a wait give up early.
    bool WaitFor(const std::function<bool()>& condition,
        std::chrono::steady_clock::duration timeout = std::chrono::seconds(10));
    // Ends the navigation transition under way at once.
    void Settle();

    // The application's end (application mode): asks it to terminate and waits for
    // UIApplicationMain to return; its status.
    int Terminate();
    // Waits for UIApplicationMain to return by itself (after a signal, say).
    int WaitForExit();
    bool LaunchFailed() const { return exitStatus.has_value() && *exitStatus != 0; }

    void ExpectEscapedFailures(int count) { expectedFailures = count; }
    int EscapedFailures() const { return RunLoop::EscapedFailureCount() - failureBaseline; }

    // Finding views.
    template <typename T = Object> Ref<T> Outlet(const Ref<Object>& owner, const std::string& name)
    {
        return Run([&] { return owner->Outlet<T>(name); });
    }
    // The first view (depth first, back to front) under root, or in the key window when root is
    // nothing, that shows exactly this text and is not hidden.
    Ref<UIView> FindViewByText(const std::string& text, const Ref<UIView>& root = nullptr);

    // Actions. A control that is hidden, fully transparent or under a view that takes no
    // touches gets nothing; a disabled one sends nothing.
    void Tap(const Ref<UIControl>& control);
    void Click(const Ref<UIBarButtonItem>& item);
    // Makes the field first responder and types the text one character at a time.
    void Type(const Ref<UITextField>& field, const std::string& text);
    void EndEditing(const Ref<UITextField>& field);
    void PressReturn(const Ref<UITextField>& field);
    // Scrolls the row into view first, as a person would.
    void TapRow(const Ref<UITableView>& table, const NSIndexPath& path);
    void TapAccessoryButton(const Ref<UITableView>& table, const NSIndexPath& path);
    void DeleteRow(const Ref<UITableView>& table, const NSIndexPath& path);
    void MoveRow(const Ref<UITableView>& table, const NSIndexPath& from, const NSIndexPath& to);
    void PressBack(const Ref<UINavigationController>& navigation);
    // Clicks the button with this title on the alert on screen; false (and a test failure) when
    // there is no alert or no such button.
    bool AnswerAlert(const std::string& buttonTitle);

    // Reads.
    std::optional<std::string> VisibleAlertTitle();
    std::optional<std::string> Text(const Ref<UIView>& view);
    UIImageRef Image(const Ref<UIView>& view);
    bool IsEnabled(const Ref<UIControl>& control);
    bool IsEnabled(const Ref<UIBarButtonItem>& item);

    // One line per view: indentation by depth, class, frame, text in quotes, "hidden".
    std::string DumpViewTree(const Ref<UIView>& root);

private:
    struct ApplicationMode { };
    explicit UITestDriver(ApplicationMode, std::vector<std::string> arguments);
    static std::mutex& exitLock();

    std::thread mainThread;
    int failureBaseline = 0;
    int expectedFailures = 0;
    bool applicationMode = false;
    std::optional<int> exitStatus; // guarded by exitLock() (application mode)
};

} // namespace platform
