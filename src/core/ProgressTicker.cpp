/*
 * Times the progress ticker: each sleep is worked out from how long the previous step took,
 * measured with the injected clock, so a test can drive the loop without real waiting.
 */
#include "core/ProgressTicker.h"

#include <algorithm>

int NextTickerSleepMs(std::chrono::nanoseconds stepDuration)
{
    auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(stepDuration).count();
    auto component = static_cast<int>(wholeMs % 1000);
    return 1000 - std::min(component, 990);
}

TickerTiming ClockTickerTiming()
{
    return TickerTiming {
        [] { return platform::Clock::Now(); },
        [](std::chrono::milliseconds d) { platform::Clock::Sleep(d); },
    };
}

void RunTickerLoop(const TickerTiming& timing, const std::function<void()>& step,
    const std::function<bool()>& keepGoing)
{
    int sleepMs = NextTickerSleepMs({});
    do {
        timing.sleep(std::chrono::milliseconds(sleepMs));
        auto started = timing.now();
        step();
        // Measured only between the two now() calls around the step, so the sleep itself is not
        // counted; a 250 ms step gives a 750 ms sleep.
        sleepMs = NextTickerSleepMs(timing.now() - started);
    } while (keepGoing());
}
