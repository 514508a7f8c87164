/*
 * Tests the program clock, whose durations are real time multiplied by Clock::Scale(): sleeping,
 * timed condition waits and the local second of the minute all work in that program time.
 */
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;
using platform::Clock;

TEST(Clock, NowAgreesWithSleepUnderAnyScale)
{
    auto realStart = std::chrono::steady_clock::now();
    auto start = Clock::Now();
    Clock::Sleep(2s);
    auto slept = Clock::Now() - start;
    auto real = std::chrono::steady_clock::now() - realStart;

    EXPECT_GE(slept, 2s);
    // The upper bound grows with the scale, so 500 ms of real scheduling delay is allowed whatever
    // Scale() is.
    EXPECT_LT(slept, 2s + 500ms * Clock::Scale());
    // Real elapsed time times Scale() should match the program duration: with a scale of 2, 1 s of
    // real sleep reads as about 2 s, within 0.1 s.
    EXPECT_NEAR(std::chrono::duration<double>(real).count() * Clock::Scale(),
        std::chrono::duration<double>(slept).count(), 0.05 * Clock::Scale());
}

TEST(Clock, ConditionWaitTimesOutAfterProgramDuration)
{
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    auto start = Clock::Now();
    EXPECT_FALSE(Clock::WaitFor(cv, lock, 300ms, [] { return false; }));
    EXPECT_GE(Clock::Now() - start, 300ms);
}

TEST(Clock, LocalSecondIsWithinAMinute)
{
    int s = Clock::LocalSecondOfMinute();
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 59);
}
