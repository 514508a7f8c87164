/*
 * Runs the program's main loop. Any thread posts actions or schedules timers into queues guarded
 * by one mutex, and the thread in Run takes them one at a time and runs each outside the lock,
 * posted actions before due timers. When nothing is ready, the loop sleeps in the current waiter
 * until it is woken or the earliest timer falls due. The waiter can be replaced, and every post,
 * timer and stop wakes it. Stop ends Run and fails pending post-and-waits; failures that escape
 * actions are counted and written to the console.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Monitor.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

    // Stays the default id, which matches no thread, until Run stores its caller's id.
    std::atomic<std::thread::id> mainThread;
    std::atomic<int> escapedFailures { 0 };

    class ConditionWaiter : public RunLoopWaiter {
    public:
        void Wait(std::optional<Clock::time_point> deadline) override
        {
            std::unique_lock lock(mutex);
            if (deadline)
                Clock::WaitUntil(cv, lock, *deadline, [&] { return woken; });
            else
                cv.wait(lock, [&] { return woken; });
            // Cleared after each wait, so several wakes before a wait end only that one wait, and
            // a wake that comes before the wait starts is not lost.
            woken = false;
        }

        void Wake() override
        {
            {
                std::lock_guard lock(mutex);
                woken = true;
            }
            cv.notify_one();
        }

    private:
        std::mutex mutex;
        std::condition_variable cv;
        bool woken = false;
    };

} // namespace

// One post-and-wait in flight: the poster waits on it; the main thread or Stop completes it.
struct RunLoop::PendingWait {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Tells an action that ran apart from one that Stop or DiscardPending failed without running
    // it.
    bool ran = false;
    std::exception_ptr failure;

    void Finish(bool didRun, std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex);
            finished = true;
            ran = didRun;
            failure = std::move(error);
        }
        done.notify_all();
    }
};

RunLoop::RunLoop()
    : defaultWaiter(std::make_shared<ConditionWaiter>())
{
    // SetWaiter with null restores this default.
    waiter = defaultWaiter;
}

RunLoop& RunLoop::Main()
{
    // Never destroyed: detached workers may still post while the process exits.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

bool RunLoop::IsMainThread() { return mainThread.load() == std::this_thread::get_id(); }

bool RunLoop::IsRunning() const
{
    std::lock_guard lock(mutex);
    return state == State::Running;
}

void RunLoop::WaitUntilRunning() const
{
    std::unique_lock lock(mutex);
    stateChanged.wait(lock, [&] { return state == State::Running; });
}

void RunLoop::Wake()
{
    std::shared_ptr<RunLoopWaiter> current;
    {
        std::lock_guard lock(mutex);
        current = waiter;
    }
    // Called outside the lock; the copied pointer keeps the waiter alive even if SetWaiter swaps
    // it meanwhile.
    current->Wake();
}

void RunLoop::Post(Action action)
{
    {
        std::lock_guard lock(mutex);
        // Accepted even after Stop; the action waits for a later Run.
        posted.push_back(Entry { std::move(action), nullptr });
    }
    Wake();
}

void RunLoop::PostAndWait(const Action& action)
{
    // On the main thread the action runs at once: queuing it would leave the loop waiting on
    // itself.
    if (IsMainThread()) {
        action();
        return;
    }
#ifdef CALYXO_CHECKED
    // A fault in every checked build, asserts compiled in or not: the main thread may be waiting
    // for that monitor, and then neither thread goes on.
    if (Monitor::HeldByCurrentThread() != 0) {
        std::fputs("Fault: waiting for the main thread while holding a monitor\n", stderr);
        std::abort();
    }
#endif
    auto pending = std::make_shared<PendingWait>();
    {
        std::lock_guard lock(mutex);
        if (state == State::Stopped)
            throw Failure(FailureKind::InvalidOperation, "the main run loop has stopped");
        // The poster waits until the entry has run or was failed, so the action may be borrowed.
        posted.push_back(Entry { [pending, &action] {
                                    try {
                                        action();
                                        pending->Finish(true, nullptr);
                                    } catch (...) {
                                        // Any exception is caught here and rethrown on the
                                        // poster's thread below, so it never counts as an escaped
                                        // failure.
                                        pending->Finish(true, std::current_exception());
                                    }
                                },
            pending });
    }
    Wake();

    std::unique_lock lock(pending->mutex);
    pending->done.wait(lock, [&] { return pending->finished; });
    if (!pending->ran)
        throw Failure(
            FailureKind::InvalidOperation, "the main run loop stopped before the action ran");
    if (pending->failure)
        std::rethrow_exception(pending->failure);
}

RunLoop::TimerId RunLoop::ScheduleAfter(Clock::duration delay, Action action)
{
    TimerId id;
    {
        std::lock_guard lock(mutex);
        id = nextTimerId++;
        auto due = Clock::now() + delay;
        timers.emplace(due, std::make_pair(id, std::move(action)));
        // timerDue maps each id to its due time, so Cancel can find the timer within the equal
        // range of that time.
        timerDue.emplace(id, due);
    }
    // The sleeping loop may be waiting for a later deadline and must recompute it.
    Wake();
    return id;
}

void RunLoop::Cancel(TimerId id)
{
    std::lock_guard lock(mutex);
    auto found = timerDue.find(id);
    // An unknown id, or one whose timer already ran or was discarded, changes nothing.
    if (found == timerDue.end())
        return;
    auto [first, last] = timers.equal_range(found->second);
    for (auto it = first; it != last; ++it) {
        if (it->second.first == id) {
            timers.erase(it);
            break;
        }
    }
    timerDue.erase(found);
}

void RunLoop::SetWaiter(std::shared_ptr<RunLoopWaiter> replacement)
{
    std::shared_ptr<RunLoopWaiter> old;
    {
        std::lock_guard lock(mutex);
        old = waiter;
        waiter = replacement ? std::move(replacement) : defaultWaiter;
    }
    // Whoever sleeps in the old waiter must notice the change.
    old->Wake();
}

std::optional<Clock::time_point> RunLoop::NextDeadlineLocked() const
{
    if (timers.empty())
        return std::nullopt;
    return timers.begin()->first;
}

bool RunLoop::TakeNextLocked(Action& action)
{
    if (!posted.empty()) {
        action = std::move(posted.front().action);
        posted.pop_front();
        return true;
    }
    // Timers due at the same moment run in the order they were scheduled, since multimap inserts
    // after equal keys.
    if (!timers.empty() && timers.begin()->first <= Clock::now()) {
        auto it = timers.begin();
        action = std::move(it->second.second);
        timerDue.erase(it->second.first);
        timers.erase(it);
        return true;
    }
    return false;
}

void RunLoop::RunPending()
{
    // Only what is due when we start, so a posted action that posts again cannot starve waiting.
    size_t budget;
    {
        std::lock_guard lock(mutex);
        // Timers not yet due count toward the budget too; the loop simply returns once nothing is
        // ready.
        budget = posted.size() + timers.size();
    }
    while (budget-- > 0) {
        Action action;
        {
            std::lock_guard lock(mutex);
            // A Stop called from a running action ends the batch before the next action.
            if (state == State::Stopped || !TakeNextLocked(action))
                return;
        }
        try {
            action();
        } catch (...) {
            ReportEscapedFailure("posted action", std::current_exception());
        }
    }
}

void RunLoop::Run()
{
    mainThread.store(std::this_thread::get_id());
    {
        std::lock_guard lock(mutex);
        // Set anew on every Run, so a loop stopped earlier can run again with the plain posts it
        // kept.
        state = State::Running;
    }
    stateChanged.notify_all();
    for (;;) {
        Action action;
        std::optional<Clock::time_point> deadline;
        std::shared_ptr<RunLoopWaiter> currentWaiter;
        {
            std::lock_guard lock(mutex);
            if (state != State::Running)
                break;
            if (!TakeNextLocked(action)) {
                deadline = NextDeadlineLocked();
                currentWaiter = waiter;
            }
        }
        if (action) {
            try {
                action();
            } catch (...) {
                ReportEscapedFailure("posted action", std::current_exception());
            }
            continue;
        }
        // Returns on a wake or at the deadline; either way the loop looks for work again.
        currentWaiter->Wait(deadline);
        ++wakeCount;
    }
}

void RunLoop::Stop()
{
    // Waits that will never run now fail instead of blocking their posters for ever; plain posts
    // stay queued for a later Run.
    std::vector<std::shared_ptr<PendingWait>> failed;
    {
        std::lock_guard lock(mutex);
        // Later PostAndWait calls fail at once; timers stay scheduled.
        state = State::Stopped;
        std::deque<Entry> kept;
        for (auto& entry : posted) {
            if (entry.wait)
                failed.push_back(std::move(entry.wait));
            else
                kept.push_back(std::move(entry));
        }
        posted.swap(kept);
    }
    // Finished outside the lock; each poster then throws an invalid-operation failure.
    for (auto& wait : failed)
        wait->Finish(false, nullptr);
    Wake();
}

void RunLoop::DiscardPending()
{
    // Posts and timers are swapped out under the lock and destroyed only as the function returns;
    // each discarded post-and-wait wakes its poster, which then throws an invalid-operation
    // failure.
    std::deque<Entry> dropped;
    std::multimap<Clock::time_point, std::pair<TimerId, Action>> droppedTimers;
    {
        std::lock_guard lock(mutex);
        dropped.swap(posted);
        droppedTimers.swap(timers);
        timerDue.clear();
    }
    // Outside the lock: what the actions hold may post as it goes.
    for (auto& entry : dropped)
        if (entry.wait)
            entry.wait->Finish(false, nullptr);
}

void RunLoop::ReportEscapedFailure(std::string_view context, std::exception_ptr failure)
{
    ++escapedFailures;
    // The count rises before the line is written, and EscapedFailureCount reads it from any
    // thread.
    ConsoleFailureLine(context, failure);
}

int RunLoop::EscapedFailureCount() { return escapedFailures.load(); }

} // namespace platform
