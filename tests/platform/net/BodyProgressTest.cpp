/*
 * These tests cover `BodyProgress`, which takes a span, a minimum byte count and a start time.
 * `Note` records how many bytes arrived at each instant, and `Deadline` gives the time by which
 * more must arrive. The cases show the deadline is the oldest arrival that is still needed to
 * reach the minimum, counted together with all newer ones, plus the span. With too few bytes in
 * all, it is the start plus the span. For example, 1,000 bytes at 800 ms plus 100 at 1,200 ms
 * reach 1,024, so the deadline is 800 + 1,000 = 1,800 ms.
 */
#include "platform/net/BodyProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using platform::BodyProgress;
using platform::Clock;

namespace {

// The clock's zero point serves as the start, so `At` offsets read directly as milliseconds.
const Clock::time_point Start {};

Clock::time_point At(std::chrono::milliseconds since) { return Start + since; }

} // namespace

TEST(BodyProgress, TheSpanWithoutEnoughBytesEndsWhereItsOldestNeededArrivalLeavesIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::chrono::milliseconds, std::size_t>> arrivals;
        std::chrono::milliseconds deadline;
    };
    // A one-second span that must hold 1,024 bytes.
    for (const Case& c : std::vector<Case> {
             { "nothing yet", {}, 1000ms },
             { "short of the minimum in all", { { 300ms, 1023 } }, 1000ms },
             { "the minimum at once", { { 300ms, 1024 } }, 1300ms },
             { "two arrivals together make it", { { 300ms, 1000 }, { 800ms, 24 } }, 1300ms },
             // Without the first arrival the rest fall short, so it still decides.
             { "the newer ones alone fall short", { { 300ms, 1000 }, { 800ms, 1000 } }, 1300ms },
             { "the newer ones carry it on", { { 300ms, 1000 }, { 800ms, 1000 }, { 1200ms, 100 } },
                 1800ms },
             { "one instant counts once", { { 300ms, 600 }, { 300ms, 600 } }, 1300ms },
         }) {
        SCOPED_TRACE(c.name);
        BodyProgress progress(1s, 1024, Start);
        for (auto [since, bytes] : c.arrivals)
            progress.Note(At(since), bytes);
        EXPECT_EQ(progress.Deadline(), At(c.deadline));
    }
}

TEST(BodyProgress, ASteadyRateAboveTheMinimumNeverFailsAndOneBelowItDoes)
{
    struct Case {
        std::size_t bytesPer50ms;
        bool keepsPace;
    };
    // 1,024 bytes a second is 51.2 bytes every 50 ms.
    for (Case c :
        { Case { 100, true }, Case { 60, true }, Case { 45, false }, Case { 1, false } }) {
        SCOPED_TRACE(c.bytesPer50ms);
        BodyProgress progress(1s, 1024, Start);
        bool failed = false;
        // The deadline is checked before each arrival is noted, so failing means the deadline
        // passed before this batch came; the run goes on for ten minutes of 50 ms steps.
        for (auto now = 50ms; now <= 600s && !failed; now += 50ms) {
            failed = progress.Deadline() < At(now);
            progress.Note(At(now), c.bytesPer50ms);
        }
        EXPECT_EQ(failed, !c.keepsPace);
    }
}
