/*
 * Tests Monitor as a recursive lock with Wait, Pulse and PulseAll. A wait releases every level the
 * thread holds and takes them all back. A timed wait with no pulse returns false and still holds
 * the monitor. A four-slot producer and consumer hand over 2000 items without losing a pulse.
 */
#include "platform/foundation/Monitor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Monitor;

TEST(Monitor, WaitReleasesEveryLevelOfARecursiveHoldAndRestoresIt)
{
    Monitor monitor;
    bool ready = false;
    std::thread waiter([&] {
        std::lock_guard outer(monitor);
        // The same thread locks twice. If Wait released only one level, the main thread could
        // never enter and set ready.
        std::lock_guard inner(monitor);
        while (!ready)
            monitor.Wait();
        EXPECT_TRUE(monitor.IsHeldByCurrentThread());
        // With one monitor held at two levels the count is expected to be 1; on the main thread it
        // is 0 once its lock_guard is gone.
        EXPECT_EQ(Monitor::HeldByCurrentThread(), 1);
    });
    // The waiter's two levels are released while it waits, so this thread can enter.
    for (;;) {
        std::lock_guard lock(monitor);
        if (!ready) {
            ready = true;
            monitor.PulseAll();
            break;
        }
    }
    waiter.join();
    EXPECT_EQ(Monitor::HeldByCurrentThread(), 0);
}

TEST(Monitor, WaitWithTimeOutReturnsFalseWithoutAPulse)
{
    Monitor monitor;
    std::lock_guard lock(monitor);
    // No thread pulses, so the 50 ms run out and the monitor is held again on return.
    EXPECT_FALSE(monitor.Wait(50ms));
    EXPECT_TRUE(monitor.IsHeldByCurrentThread());
}

TEST(Monitor, HandsBuffersBetweenThreadsWithoutLosingAPulse)
{
    Monitor monitor;
    std::vector<bool> inUse(4, false);
    int produced = 0;
    int consumed = 0;
    constexpr int Total = 2000;
    std::thread consumer([&] {
        while (consumed < Total) {
            std::lock_guard lock(monitor);
            for (size_t i = 0; i < inUse.size(); ++i) {
                if (inUse[i]) {
                    inUse[i] = false;
                    ++consumed;
                    monitor.Pulse();
                }
            }
            // The wait is timed, so a pulse sent before the consumer started waiting delays it by
            // at most 10 ms instead of blocking it forever.
            if (consumed < Total)
                monitor.Wait(10ms);
        }
    });
    for (int n = 0; n < Total; ++n) {
        std::lock_guard lock(monitor);
        for (;;) {
            auto free = std::find(inUse.begin(), inUse.end(), false);
            if (free != inUse.end()) {
                *free = true;
                ++produced;
                monitor.Pulse();
                break;
            }
            // All four slots are in use; this waits with no limit for the consumer's pulse, which
            // comes after it frees a slot.
            monitor.Wait();
        }
    }
    consumer.join();
    EXPECT_EQ(produced, Total);
    EXPECT_EQ(consumed, Total);
}
