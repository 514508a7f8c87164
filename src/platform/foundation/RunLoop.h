#pragma once

#include "platform/foundation/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace platform {

// How the run loop sleeps when it has nothing to do. The default waits on a condition variable;
// the window layer installs one that waits for window events and dispatches them.
//
// Wait is called on the main thread without any run-loop lock held and returns when the deadline
// passes, when Wake is called, or earlier. Wake may be called from any thread, and a Wake that
// comes before Wait must still make that Wait return at once.
class RunLoopWaiter {
public:
    virtual ~RunLoopWaiter() = default;
    virtual void Wait(std::optional<Clock::time_point> deadline) = 0;
    virtual void Wake() = 0;
};

// The main run loop. One per process (Main()). The thread that calls Run() is the main thread
// from then on: it runs every posted action and every loop timer, in order of posting.
class RunLoop {
public:
    using Action = std::function<void()>;
    using TimerId = std::uint64_t;

    static RunLoop& Main();

    // Runs until Stop(). May be entered again after it returned.
    void Run();
    // Ends Run() after the action that is running now. Safe from any thread. Post-and-waits that
    // have not run yet fail.
    void Stop();
    bool IsRunning() const;
    // Blocks until a thread has entered Run() and the loop has not stopped since. For a harness
    // that runs the loop on a thread of its own: after a Stop(), a post-and-wait fails until the
    // loop runs again, so it waits for this first.
    void WaitUntilRunning() const;
    // Drops every posted action and timer that has not run (a waiting poster fails as after
    // Stop). For a harness that runs the loop again in the same process, once the thread that ran
    // it has ended: what one run left behind must not run in the next.
    void DiscardPending();

    // True on the thread that runs (or last ran) the loop.
    static bool IsMainThread();

    // Queues the action. A failure escaping it is reported (ReportEscapedFailure) and dropped.
    void Post(Action action);

    // Runs the action on the main thread and waits until it has run; a failure it raises comes
    // back here. On the main thread it runs at once. Fails with InvalidOperation when the loop has
    // stopped (or stops before the action runs), so a worker never blocks on a loop that is gone.
    // Posted before the loop first runs, the action waits for it.
    // Must not be called from a thread that holds a Monitor (checked in test builds).
    void PostAndWait(const Action& action);

    // A one-shot action on the main thread after the delay (platform time). Returns an id for
    // Cancel; cancelling one that has run or was cancelled does nothing.
    TimerId ScheduleAfter(Clock::duration delay, Action action);
    void Cancel(TimerId id);

    // Replaces the waiter (nullptr restores the default). Call on the main thread or before Run.
    void SetWaiter(std::shared_ptr<RunLoopWaiter> waiter);

    // Runs what is due now (posted actions and expired timers) without waiting. Main thread only;
    // used by waiters that dispatch their own events and by tests.
    void RunPending();

    // The one place where a failure that escapes a callback nobody waits for ends: one console
    // line (kind and text, no address) and a count that tests read.
    static void ReportEscapedFailure(std::string_view context, std::exception_ptr failure);
    static int EscapedFailureCount();

    // How often the loop woke from waiting; tests use it to see that an idle loop sleeps.
    std::uint64_t WakeCount() const { return wakeCount.load(); }

private:
    RunLoop();
    struct PendingWait;
    struct Entry {
        Action action;
        std::shared_ptr<PendingWait> wait; // set for post-and-wait
    };
    void Wake();
    std::optional<Clock::time_point> NextDeadlineLocked() const;
    bool TakeNextLocked(Action& action);

    mutable std::mutex mutex;
    std::deque<Entry> posted; // guarded by mutex
    std::multimap<Clock::time_point, std::pair<TimerId, Action>> timers; // guarded by mutex
    std::map<TimerId, Clock::time_point> timerDue; // guarded by mutex
    TimerId nextTimerId = 1; // guarded by mutex
    enum class State { NotStarted, Running, Stopped };
    State state = State::NotStarted; // guarded by mutex
    mutable std::condition_variable stateChanged; // with mutex
    std::shared_ptr<RunLoopWaiter> waiter; // guarded by mutex
    std::shared_ptr<RunLoopWaiter> defaultWaiter;
    std::atomic<std::uint64_t> wakeCount { 0 };
};

} // namespace platform
