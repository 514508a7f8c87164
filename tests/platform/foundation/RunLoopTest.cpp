/*
 * Tests the main RunLoop, run on a thread of its own for each test by MainLoopThread. PostAndWait
 * keeps each poster's order and runs inline on the loop's own thread. A failure in a waited action
 * goes back to the poster, while one in a plain post is counted as escaped. Stopping makes waits
 * fail, the idle loop sleeps, and scheduled actions run in due order unless cancelled.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Clock;
using platform::Failure;
using platform::FailureKind;
using platform::RunLoop;

namespace {

// Runs the main loop on a thread of its own for the length of a test.
class MainLoopThread {
public:
    MainLoopThread()
        : thread([] { RunLoop::Main().Run(); })
    {
        // After another case stopped the loop, a post-and-wait fails until it runs again.
        RunLoop::Main().WaitUntilRunning();
    }
    ~MainLoopThread() { StopAndJoin(); }

    // A second call, such as the destructor's after a test already stopped the loop, finds nothing
    // to join and returns.
    void StopAndJoin()
    {
        if (!thread.joinable())
            return;
        // Stop must come first, since the thread is inside Run and join would otherwise block.
        RunLoop::Main().Stop();
        thread.join();
        // Nothing this case left behind runs in the next one's loop.
        RunLoop::Main().DiscardPending();
    }

private:
    std::thread thread;
};

} // namespace

TEST(RunLoop, PostAndWaitFromManyWorkersKeepsEachPostersOrder)
{
    MainLoopThread loop;
    constexpr int Posters = 8;
    constexpr int PerPoster = 200;
    std::vector<std::vector<int>> seen(Posters);
    std::vector<std::thread> posters;
    for (int p = 0; p < Posters; ++p) {
        posters.emplace_back([p, &seen] {
            for (int i = 0; i < PerPoster; ++i) {
                int observed = -1;
                // Each poster waits for its own action before posting the next one, so actions
                // from different posters may interleave but never change order within one poster.
                RunLoop::Main().PostAndWait([&] {
                    EXPECT_TRUE(RunLoop::IsMainThread());
                    seen[p].push_back(i);
                    observed = i;
                });
                // The action has run by the time the poster goes on.
                ASSERT_EQ(observed, i);
            }
        });
    }
    // All posters are joined before seen is read; only the loop thread added to it.
    for (auto& t : posters)
        t.join();
    for (int p = 0; p < Posters; ++p) {
        ASSERT_EQ(seen[p].size(), size_t(PerPoster));
        for (int i = 0; i < PerPoster; ++i)
            EXPECT_EQ(seen[p][i], i);
    }
}

TEST(RunLoop, PostAndWaitOnTheMainThreadRunsInline)
{
    MainLoopThread loop;
    std::vector<std::string> order;
    // Called from the test thread, the outer action runs on the loop thread. The inner call is
    // made there and must run at once instead of queueing behind the outer action, which would
    // wait for itself.
    RunLoop::Main().PostAndWait([&] {
        order.push_back("outer start");
        RunLoop::Main().PostAndWait([&] { order.push_back("inner"); });
        order.push_back("outer end");
    });
    EXPECT_EQ(order, (std::vector<std::string> { "outer start", "inner", "outer end" }));
}

TEST(RunLoop, FailureInAWaitedActionReachesThePoster)
{
    MainLoopThread loop;
    const int escapedBefore = RunLoop::EscapedFailureCount(); // the process's count
    try {
        RunLoop::Main().PostAndWait(
            [] { throw Failure(FailureKind::ArgumentOutOfRange, "row 7"); });
        FAIL() << "the failure was swallowed";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::ArgumentOutOfRange);
    }
    // A failure handed back to a waiting poster is not also counted as escaped.
    EXPECT_EQ(RunLoop::EscapedFailureCount(), escapedBefore);
}

TEST(RunLoop, PostAndWaitToAStoppedLoopFailsAtOnce)
{
    MainLoopThread loop;
    // Stops and joins the loop first, so the post below finds a loop that is not running.
    loop.StopAndJoin();
    auto start = std::chrono::steady_clock::now();
    try {
        RunLoop::Main().PostAndWait([] { ADD_FAILURE() << "ran on a stopped loop"; });
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::InvalidOperation);
    }
    // Failing at once means well under a second, rather than waiting for a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(RunLoop, StoppingFailsPostAndWaitsThatWereStillQueued)
{
    MainLoopThread loop;
    std::promise<void> blockerStarted;
    std::promise<void> releaseBlocker;
    // Keeps the loop busy, so the PostAndWait below stays queued behind it.
    RunLoop::Main().Post([&] {
        blockerStarted.set_value();
        releaseBlocker.get_future().wait();
    });
    blockerStarted.get_future().wait();

    auto waiter = std::async(std::launch::async, [] {
        try {
            RunLoop::Main().PostAndWait([] {});
            return std::string("ran");
        } catch (const Failure&) {
            return std::string("failed");
        }
    });
    // Give the waiter time to queue its action behind the blocker; either way it must not hang.
    std::this_thread::sleep_for(50ms);
    // Stop comes before the blocker is released, so the queued action never starts and its poster
    // is expected to get a Failure.
    RunLoop::Main().Stop();
    releaseBlocker.set_value();
    // The 5 s limit turns a hang into a failed assertion.
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), "failed");
}

TEST(RunLoop, IdleLoopSleepsInsteadOfPolling)
{
    MainLoopThread loop;
    // Over one second of idle program time the loop may wake at most once; a loop that polled
    // would wake many times.
    auto before = RunLoop::Main().WakeCount();
    Clock::Sleep(1s);
    EXPECT_LE(RunLoop::Main().WakeCount() - before, 1u);
}

TEST(RunLoop, ScheduledActionsRunInDueOrderAndCancelledOnesNever)
{
    MainLoopThread loop;
    std::mutex m;
    std::vector<int> order;
    std::promise<void> done;
    auto record = [&](int n) {
        std::lock_guard lock(m);
        order.push_back(n);
    };
    // Scheduled in the order 200, 100, 50 ms. The 100 ms action is cancelled before it is due, so
    // only 1 and then 2 are recorded.
    RunLoop::Main().ScheduleAfter(200ms, [&] {
        record(2);
        done.set_value();
    });
    auto cancelled = RunLoop::Main().ScheduleAfter(100ms, [&] { record(99); });
    RunLoop::Main().ScheduleAfter(50ms, [&] { record(1); });
    RunLoop::Main().Cancel(cancelled);
    // The 200 ms action is due last, so once it has run, the earlier ones have had their turn.
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST(RunLoop, FailureEscapingAPostIsCountedAndTheLoopGoesOn)
{
    MainLoopThread loop;
    const int escapedBefore = RunLoop::EscapedFailureCount(); // the process's count
    // Nobody waits for this post, so its failure is counted as escaped. The PostAndWait that
    // follows shows the loop still runs actions after it.
    RunLoop::Main().Post([] { throw Failure("nobody waits for this"); });
    int after = 0;
    RunLoop::Main().PostAndWait([&] { after = 1; });
    EXPECT_EQ(after, 1);
    EXPECT_EQ(RunLoop::EscapedFailureCount(), escapedBefore + 1);
}

#ifdef CALYXO_CHECKED
TEST(RunLoopDeathTest, WaitingForTheMainThreadWhileHoldingAMonitorIsAFault)
{
    // The threadsafe style starts the test binary again for the death check, as the loop and the
    // worker start threads of their own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MainLoopThread loop;
            platform::Monitor monitor;
            std::thread worker([&] {
                std::lock_guard lock(monitor);
                // Waiting for the main thread while this worker holds a monitor is expected to end
                // the process with a message containing holding a monitor.
                RunLoop::Main().PostAndWait([] {});
            });
            worker.join();
        },
        "holding a monitor");
}
#endif
