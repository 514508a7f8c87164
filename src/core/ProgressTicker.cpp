#include "core/ProgressTicker.h"

#include <algorithm>

int NextTickerSleepMs(std::chrono::nanoseconds stepDuration)
{
    auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(stepDuration).count();
    auto component = static_cast<int>(wholeMs % 1000);
    return 1000 - std::min(component, 990);
}
