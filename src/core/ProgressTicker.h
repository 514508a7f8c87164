#pragma once

#include <chrono>

// The progress ticker keeps a one-second rhythm: after a step that took `stepDuration`, it
// sleeps 1000 ms minus the step's millisecond component (its whole milliseconds modulo 1000),
// that component capped at 990 so the sleep never drops below 10 ms. 1.3 s gives 700, 0.995 s
// gives 10, 0 gives 1000.
int NextTickerSleepMs(std::chrono::nanoseconds stepDuration);
