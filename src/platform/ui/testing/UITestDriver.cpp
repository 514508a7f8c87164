/*
 * Drives the toolkit from a test thread. The main run loop runs on a thread the driver owns, and
 * each query or action is handed to that loop through Run, so views are touched only there. The
 * plain constructor runs the loop and registers the platform classes. Application mode runs
 * UIApplicationMain on that thread instead and stores its exit status under exitLock for
 * WaitForExit. The destructor ends the application or the loop, joins the thread, discards
 * leftover work, and fails the test when the count of failures escaping callbacks is not
 * expectedFailures.
 */
#include "platform/ui/testing/UITestDriver.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

namespace platform {

namespace {

    std::mutex exitMutex;
    std::condition_variable exited;

    // %g prints whole numbers without decimals, so 320 gives "320" and 0.5 gives "0.5".
    std::string Number(double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }

    // Writes one line per view, indented two spaces per level, such as "UILabel (10, 20, 100, 30)
    // \"Hi\" hidden", then its subviews in order.
    void Dump(const UIView& view, int depth, std::ostringstream& out)
    {
        CGRect f = view.frame();
        out << std::string(depth * 2, ' ') << view.Class().Name() << " (" << Number(f.origin.x)
            << ", " << Number(f.origin.y) << ", " << Number(f.size.width) << ", "
            << Number(f.size.height) << ")";
        if (auto text = view.DisplayedText())
            out << " \"" << *text << "\"";
        if (view.isHidden())
            out << " hidden";
        out << "\n";
        for (const auto& child : view.subviews())
            Dump(*child, depth + 1, out);
    }

    // A hidden view hides its whole subtree. Otherwise the search is depth-first in subview order,
    // and the first view whose displayed text equals the string wins; a view with no text never
    // matches.
    Ref<UIView> FindText(const std::shared_ptr<UIView>& view, const std::string& text)
    {
        if (view->isHidden())
            return nullptr;
        if (view->DisplayedText() == text)
            return Ref<UIView>(view);
        for (const auto& child : view->subviews()) {
            if (auto found = FindText(child, text))
                return found;
        }
        return nullptr;
    }

} // namespace

UITestDriver::UITestDriver()
    : failureBaseline(RunLoop::EscapedFailureCount())
{
    mainThread = std::thread([] { RunLoop::Main().Run(); });
    // After another test stopped the loop, a post-and-wait fails until it runs again.
    RunLoop::Main().WaitUntilRunning();
    // Registration runs on the main thread, like every other toolkit call the driver makes.
    Run([] { RegisterPlatformClasses(); });
}

UITestDriver::UITestDriver(ApplicationMode, std::vector<std::string> arguments)
    : failureBaseline(RunLoop::EscapedFailureCount())
    , applicationMode(true)
{
    mainThread = std::thread([this, arguments = std::move(arguments)] {
        // The copy owns the bytes that argv points into and lives until UIApplicationMain returns;
        // argv ends with a null entry, as C expects.
        std::vector<std::string> texts = arguments;
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        int status
            = UIApplicationMain(static_cast<int>(texts.size()), argv.data(), nullptr, nullptr);
        // The status is set under the lock, and waiters are woken, so WaitForExit and the launch
        // loop see it consistently.
        std::lock_guard lock(exitLock());
        exitStatus = status;
        exited.notify_all();
    });
}

std::unique_ptr<UITestDriver> UITestDriver::LaunchApplication(std::vector<std::string> arguments)
{
    std::unique_ptr<UITestDriver> driver(
        new UITestDriver(ApplicationMode {}, std::move(arguments)));
    // Launch is the first action the loop runs; once the loop has run anything posted after it,
    // launch is over (or the loop has stopped).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls for up to 30 seconds. An exit status means launch ended with the application, and the
    // driver is returned so the test can read the status. A delegate seen on the main thread means
    // launch has run.
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(driver->exitLock());
            if (driver->exitStatus)
                return driver;
        }
        bool launched = false;
        try {
            driver->Run(
                [&] { launched = UIApplication::sharedApplication()->delegate() != nullptr; });
        } catch (const Failure&) {
            continue; // the loop stopped: launch failed, the status follows
        }
        if (launched)
            return driver;
    }
    ADD_FAILURE() << "the application did not finish launching";
    return driver;
}

std::mutex& UITestDriver::exitLock() { return exitMutex; }

UITestDriver::~UITestDriver()
{
    // In application mode, termination is requested only if UIApplicationMain has not returned
    // yet; the thread ends when it does.
    if (applicationMode) {
        bool running;
        {
            std::lock_guard lock(exitLock());
            running = !exitStatus;
        }
        if (running)
            UIApplication::sharedApplication()->RequestTermination();
    } else {
        // The test's screens go as an application's interface goes at its end.
        try {
            Run([] { UIApplication::sharedApplication()->ReleaseInterface(); });
        } catch (const Failure&) {
            // The test stopped the loop itself; its screens stay for the process.
        }
        // Stopping the loop lets Run on the main thread return, so the join below can finish.
        RunLoop::Main().Stop();
    }
    mainThread.join();
    // A later test runs the loop again: nothing of this one (a timer, a late post) runs there.
    RunLoop::Main().DiscardPending();
    int counted = EscapedFailures();
    if (counted != expectedFailures)
        ADD_FAILURE() << "the dispatch caught " << counted
                      << " failure(s) escaping callbacks, expected " << expectedFailures;
}

int UITestDriver::WaitForExit()
{
    std::unique_lock lock(exitLock());
    // Waits up to 30 seconds; on timeout the test fails and -1 is returned.
    if (!exited.wait_for(lock, std::chrono::seconds(30), [&] { return exitStatus.has_value(); })) {
        ADD_FAILURE() << "UIApplicationMain did not return";
        return -1;
    }
    return *exitStatus;
}

int UITestDriver::Terminate()
{
    UIApplication::sharedApplication()->RequestTermination();
    return WaitForExit();
}

bool UITestDriver::WaitFor(
    const std::function<bool()>& condition, std::chrono::steady_clock::duration timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is evaluated on the main thread, at least once even with a zero timeout,
        // then again every 5 ms until it holds or the deadline passes.
        if (Run([&] { return condition(); }))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The main thread keeps running posted actions and timers meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void UITestDriver::Settle()
{
    // Runs every pending transition's finish, so the did-calls have happened when this returns.
    Run([] { UIViewController::FinishTransitions(); });
}

Ref<UIView> UITestDriver::FindViewByText(const std::string& text, const Ref<UIView>& root)
{
    return Run([&]() -> Ref<UIView> {
        // With no root, the search starts at the key window; with no key window either, it finds
        // nothing.
        std::shared_ptr<UIView> start = root ? root.Shared() : UIWindow::keyWindow().Shared();
        if (!start)
            return nullptr;
        return FindText(start, text);
    });
}

void UITestDriver::Tap(const Ref<UIControl>& control)
{
    Run([&] {
        // A control that does not accept touches is left alone, as a real tap on it would do
        // nothing.
        if (control->AcceptsTouches())
            control->Tap();
    });
}

void UITestDriver::Click(const Ref<UIBarButtonItem>& item)
{
    Run([&] { item->Click(); });
}

void UITestDriver::Type(const Ref<UITextField>& field, const std::string& text)
{
    Run([&] {
        if (!field->AcceptsTouches())
            return;
        // The first tap makes the field first responder, as a user would.
        if (!field->isFirstResponder())
            field->Tap();
        size_t i = 0;
        while (i < text.size()) {
            // One UTF-8 character at a time.
            size_t n = 1;
            // UTF-8 continuation bytes have the form 10xxxxxx, so each character is sent whole.
            // "aé" is inserted as "a" and then the two bytes of "é".
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            field->InsertText(text.substr(i, n));
            i += n;
        }
    });
}

void UITestDriver::EndEditing(const Ref<UITextField>& field)
{
    Run([&] { field->resignFirstResponder(); });
}

void UITestDriver::PressReturn(const Ref<UITextField>& field)
{
    Run([&] { field->PressReturn(); });
}

void UITestDriver::TapRow(const Ref<UITableView>& table, const NSIndexPath& path)
{
    Run([&] {
        if (!table->AcceptsTouches())
            return;
        // The row is scrolled into view first, without animation, then tapped.
        table->scrollToRowAtIndexPath(path, UITableViewScrollPositionNone, false);
        table->TapRow(path);
    });
}

void UITestDriver::TapAccessoryButton(const Ref<UITableView>& table, const NSIndexPath& path)
{
    Run([&] {
        if (!table->AcceptsTouches())
            return;
        table->scrollToRowAtIndexPath(path, UITableViewScrollPositionNone, false);
        table->TapAccessoryButton(path);
    });
}

void UITestDriver::DeleteRow(const Ref<UITableView>& table, const NSIndexPath& path)
{
    Run([&] {
        if (table->AcceptsTouches())
            table->DeleteRow(path);
    });
}

void UITestDriver::MoveRow(
    const Ref<UITableView>& table, const NSIndexPath& from, const NSIndexPath& to)
{
    Run([&] {
        if (table->AcceptsTouches())
            table->MoveRow(from, to);
    });
}

void UITestDriver::PressBack(const Ref<UINavigationController>& navigation)
{
    Run([&] { navigation->PressBack(); });
}

bool UITestDriver::AnswerAlert(const std::string& buttonTitle)
{
    std::string problem;
    // The problem is recorded on the main thread and reported on the test thread. The first button
    // whose title matches is clicked, and the alert is dismissed with animation.
    Run([&] {
        Ref<UIAlertView> alert = UIAlertView::VisibleAlert();
        if (!alert) {
            problem = "no alert is shown";
            return;
        }
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == buttonTitle) {
                alert->dismissWithClickedButtonIndex(i, true);
                return;
            }
        }
        problem = "the alert has no button " + buttonTitle;
    });
    if (problem.empty())
        return true;
    ADD_FAILURE() << problem;
    return false;
}

std::optional<std::string> UITestDriver::VisibleAlertTitle()
{
    // Nothing when no alert is shown; otherwise the visible alert's title.
    return Run([]() -> std::optional<std::string> {
        Ref<UIAlertView> alert = UIAlertView::VisibleAlert();
        if (!alert)
            return std::nullopt;
        return alert->title();
    });
}

std::optional<std::string> UITestDriver::Text(const Ref<UIView>& view)
{
    return Run([&] { return view->DisplayedText(); });
}

UIImageRef UITestDriver::Image(const Ref<UIView>& view)
{
    // Only image views and buttons show an image; a button gives its current image, and any other
    // view gives nothing.
    return Run([&]() -> UIImageRef {
        if (auto imageView = view.As<UIImageView>())
            return imageView->image();
        if (auto button = view.As<UIButton>())
            return button->currentImage();
        return nullptr;
    });
}

bool UITestDriver::IsEnabled(const Ref<UIControl>& control)
{
    return Run([&] { return control->isEnabled(); });
}

bool UITestDriver::IsEnabled(const Ref<UIBarButtonItem>& item)
{
    return Run([&] { return item->isEnabled(); });
}

std::string UITestDriver::DumpViewTree(const Ref<UIView>& root)
{
    // The root must be non-null; the whole subtree is dumped, hidden views included.
    return Run([&] {
        std::ostringstream out;
        Dump(*root, 0, out);
        return out.str();
    });
}

} // namespace platform
