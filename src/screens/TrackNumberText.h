#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Between the current entry's position and the queue's length on the second now-playing screen.
inline constexpr std::string_view TrackNumberSeparator = "/";

// "3/12" for the entry at index 2 of a queue of 12.
inline std::string TrackNumberText(std::int32_t currentIndex, std::size_t queueCount)
{
    return std::to_string(std::int64_t(currentIndex) + 1) + std::string(TrackNumberSeparator)
        + std::to_string(queueCount);
}
