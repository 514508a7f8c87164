#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using platform::Clock;
using platform::Timer;

namespace {

// Records when a timer fired, in platform time.
struct FireLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> times;

    void Record()
    {
        std::lock_guard lock(mutex);
        times.push_back(Clock::now());
        changed.notify_all();
    }

    bool WaitForCount(size_t count, Clock::duration timeout)
    {
        std::unique_lock lock(mutex);
        return Clock::WaitFor(changed, lock, timeout, [&] { return times.size() >= count; });
    }

    size_t Count()
    {
        std::lock_guard lock(mutex);
        return times.size();
    }

    // A late fire may be recording while the test reads an earlier one.
    Clock::time_point At(size_t index)
    {
        std::lock_guard lock(mutex);
        return times.at(index);
    }
};

// Handlers outlive the test's stack frame by a moment, so they share the log->
using Log = std::shared_ptr<FireLog>;

} // namespace

TEST(Timer, OneShotFiresOnceAndIsNotEnabledAfterwards)
{
    Timer timer(100ms);
    Log log = std::make_shared<FireLog>();
    std::atomic<bool> enabledInHandler { true };
    timer.AddElapsed([&, log] {
        enabledInHandler = timer.Enabled();
        log->Record();
    });
    auto start = Clock::now();
    timer.Start();
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(log->WaitForCount(1, 5s));
    EXPECT_GE(log->At(0) - start, 100ms);
    EXPECT_FALSE(enabledInHandler);
    EXPECT_FALSE(timer.Enabled());
    Clock::Sleep(300ms);
    EXPECT_EQ(log->Count(), 1u);
}

// The interval is long beside the pauses between the starts, so that a pause stretched by a busy
// machine still ends well before it.
TEST(Timer, RestartBeforeExpiryFiresOnceOneIntervalAfterTheLastStart)
{
    Timer timer(2s);
    Log log = std::make_shared<FireLog>();
    timer.AddElapsed([log] { log->Record(); });
    timer.Start();
    Clock::Sleep(150ms);
    timer.Start();
    Clock::Sleep(150ms);
    auto lastStart = Clock::now();
    timer.Start();
    ASSERT_TRUE(log->WaitForCount(1, 5s));
    EXPECT_GE(log->At(0) - lastStart, 2s);
    Clock::Sleep(600ms);
    EXPECT_EQ(log->Count(), 1u);
}

// A slow handler may overlap the next fire, which then began before the Stop; no handler begins
// after it.
TEST(Timer, StopFromInsideTheHandlerEndsARepeatingTimer)
{
    Timer timer(50ms);
    timer.SetAutoReset(true);
    Log log = std::make_shared<FireLog>();
    struct Fires {
        std::atomic<int> begun { 0 };
        std::atomic<bool> stopped { false };
        std::atomic<int> afterStop { 0 };
    };
    auto fires = std::make_shared<Fires>();
    timer.AddElapsed([&timer, fires, log] {
        if (fires->stopped)
            ++fires->afterStop;
        if (++fires->begun == 3) {
            timer.Stop();
            fires->stopped = true;
        }
        log->Record();
    });
    timer.Start();
    ASSERT_TRUE(log->WaitForCount(3, 5s));
    Clock::Sleep(300ms);
    EXPECT_EQ(fires->afterStop, 0);
    EXPECT_FALSE(timer.Enabled());
}

TEST(Timer, StartFromInsideTheHandlerArmsItAgain)
{
    Timer timer(50ms);
    Log log = std::make_shared<FireLog>();
    std::atomic<int> fires { 0 };
    // Noted before the restart, so the span from it to the next fire is at least one interval
    // however slowly the handler runs. Whether to restart is settled before the note: once the
    // second fire is noted the test may have ended, taking fires and timer with it.
    timer.AddElapsed([&, log] {
        const bool again = ++fires < 2;
        log->Record();
        if (again)
            timer.Start();
    });
    timer.Start();
    ASSERT_TRUE(log->WaitForCount(2, 5s));
    EXPECT_GE(log->At(1) - log->At(0), 50ms);
}

TEST(Timer, StoppedTimerNeverFires)
{
    Timer timer(100ms);
    Log log = std::make_shared<FireLog>();
    timer.AddElapsed([log] { log->Record(); });
    timer.Start();
    timer.Stop();
    Clock::Sleep(300ms);
    EXPECT_EQ(log->Count(), 0u);
}
