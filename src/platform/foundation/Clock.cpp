/*
 * Keeps one process-wide origin, made on first use, that holds the real start instant and the
 * scale. Program time is the real time since the origin multiplied by the scale, and ToReal
 * divides by it again, so waits handed to the standard library last the scaled length.
 */
#include "platform/foundation/Clock.h"

#include <cstdlib>
#include <ctime>
#include <thread>

namespace platform {

namespace {

    struct Origin {
        std::chrono::steady_clock::time_point real = std::chrono::steady_clock::now();
        double scale = 1.0;

        Origin()
        {
            if (const char* text = std::getenv("CALYXO_TIME_SCALE")) {
                char* end = nullptr;
                double value = std::strtod(text, &end);
                // The whole text must be a number within range: "20" gives 20, while "20x", "0"
                // and "-3" keep 1.
                if (end != text && *end == '\0' && value > 0.0 && value < 1e6)
                    scale = value;
            }
        }
    };

    const Origin& TheOrigin()
    {
        // A function-local static is initialised once, safely, on the first call from any thread.
        static const Origin origin;
        return origin;
    }

} // namespace

double Clock::Scale() { return TheOrigin().scale; }

Clock::time_point Clock::now()
{
    const Origin& origin = TheOrigin();
    auto real = std::chrono::steady_clock::now() - origin.real;
    // The unscaled path stays in integers and so avoids rounding through double.
    if (origin.scale == 1.0)
        return time_point(std::chrono::duration_cast<duration>(real));
    // At scale 20, 1 s of real time since the origin reads as 20 s of program time.
    return time_point(duration(static_cast<rep>(static_cast<double>(real.count()) * origin.scale)));
}

std::chrono::steady_clock::duration Clock::ToReal(duration d)
{
    double scale = Scale();
    if (scale == 1.0)
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::nanoseconds(static_cast<long long>(static_cast<double>(d.count()) / scale)));
}

std::chrono::steady_clock::time_point Clock::ToReal(time_point t)
{
    // Program instants count from the origin, so the real origin is added back.
    return TheOrigin().real + ToReal(t.time_since_epoch());
}

void Clock::Sleep(duration d)
{
    if (d <= duration::zero())
        return;
    std::this_thread::sleep_for(ToReal(d));
}

void Clock::SleepUntil(time_point deadline) { std::this_thread::sleep_until(ToReal(deadline)); }

int Clock::LocalSecondOfMinute()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // tm_sec may be 60 during a leap second, and it is clamped to 59.
    return local.tm_sec > 59 ? 59 : local.tm_sec;
}

} // namespace platform
