#pragma once

#include "platform/foundation/Clock.h"

#include <chrono>
#include <functional>

// The progress ticker keeps a one-second rhythm: after a step that took `stepDuration`, it
// sleeps 1000 ms minus the step's millisecond component (its whole milliseconds modulo 1000),
// that component capped at 990 so the sleep never drops below 10 ms. 1.3 s gives 700, 0.995 s
// gives 10, 0 gives 1000.
int NextTickerSleepMs(std::chrono::nanoseconds stepDuration);

// Where the ticker reads the time and how it sleeps: the program's clock, or a test's own.
struct TickerTiming {
    std::function<platform::Clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// platform::Clock's time and sleep.
TickerTiming ClockTickerTiming();

// Sleeps, runs `step` and measures it, keeping the rhythm above, for as long as `keepGoing`
// answers true after a step (the program's ticker never stops). The first sleep is 1000 ms.
// Runs on the calling thread.
void RunTickerLoop(const TickerTiming& timing, const std::function<void()>& step,
    const std::function<bool()>& keepGoing);
