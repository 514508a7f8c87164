#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// The program's monotonic clock. Every sleep, timer, time-out and paced wait goes through it so
// tests can run time faster: with CALYXO_TIME_SCALE=20 every wait is 20 times shorter and Now()
// advances 20 times faster, so measured and slept durations agree. Wall-clock time of day is
// never scaled (see LocalSecondOfMinute).
//
// Usable as a std::chrono clock. All members are safe from any thread.
class Clock {
public:
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock, duration>;
    static constexpr bool is_steady = true;

    static time_point now();
    static time_point Now() { return now(); }

    // The scale factor read from CALYXO_TIME_SCALE at first use (1 when unset or not a positive
    // number).
    static double Scale();

    static void Sleep(duration d);
    static void SleepUntil(time_point deadline);

    // The real (unscaled) length of a program duration, and the real instant of a program instant,
    // for handing to libraries that wait on their own.
    static std::chrono::steady_clock::duration ToReal(duration d);
    static std::chrono::steady_clock::time_point ToReal(time_point t);

    // Waits on a condition variable until pred holds or the program duration has passed; returns
    // pred's last value.
    template <typename Lock, typename Predicate>
    static bool WaitFor(std::condition_variable& cv, Lock& lock, duration d, Predicate pred)
    {
        return cv.wait_until(lock, ToReal(now() + d), pred);
    }
    template <typename Lock, typename Predicate>
    static bool WaitUntil(
        std::condition_variable& cv, Lock& lock, time_point deadline, Predicate pred)
    {
        return cv.wait_until(lock, ToReal(deadline), pred);
    }

    // Milliseconds of a program duration, truncated.
    static long long Milliseconds(duration d)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }

    // The seconds component (0-59) of the current local time of day.
    static int LocalSecondOfMinute();
};

} // namespace platform
