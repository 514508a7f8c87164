#include "core/ProgressTicker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The ticker on a clock of the test's own: each step takes the next of the given durations, and
// the sleeps are recorded instead of slept.
std::vector<long long> SleepsForSteps(const std::vector<std::chrono::milliseconds>& steps)
{
    platform::Clock::time_point now {};
    std::vector<long long> sleeps;
    size_t taken = 0;
    TickerTiming timing {
        [&] { return now; },
        [&](std::chrono::milliseconds d) {
            sleeps.push_back(d.count());
            now += d;
        },
    };
    RunTickerLoop(
        timing, [&] { now += steps.at(taken++); }, [&] { return taken < steps.size(); });
    return sleeps;
}

TEST(ProgressTickerTest, EachSleepMakesUpForTheStepBeforeIt)
{
    EXPECT_EQ(SleepsForSteps({ 1300ms, 995ms, 0ms, 2300ms, 5ms }),
        (std::vector<long long> { 1000, 700, 10, 1000, 700 }));
}

TEST(ProgressTickerTest, QuickStepsKeepAOneSecondRhythm)
{
    EXPECT_EQ(SleepsForSteps({ 0ms, 0ms, 0ms }), (std::vector<long long> { 1000, 1000, 1000 }));
}

} // namespace
