#pragma once

#include "platform/foundation/Clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

// The pace a body read whole must keep: over every span of the given length since the body
// began, at least minimumBytes arrive. A slow but steady reply passes however long it takes; a
// trickle or a stall fails one span after it set in. Owned by one thread.
class BodyProgress {
public:
    BodyProgress(Clock::duration span, std::size_t minimumBytes, Clock::time_point start);

    // Counts bytes that arrived at the instant at (instants never go backwards).
    void Note(Clock::time_point at, std::size_t bytes);

    // The first instant at which, with nothing more arriving, the last span would hold fewer
    // than minimumBytes.
    Clock::time_point Deadline() const;

private:
    struct Arrival {
        Clock::time_point at;
        std::uint64_t totalAfter; // bytes counted up to and including this arrival
    };

    Clock::duration span;
    std::uint64_t minimumBytes;
    Clock::time_point start;
    std::uint64_t total = 0;
    // Only the arrivals within the last minimumBytes: older ones can never decide a span again.
    std::deque<Arrival> recent;
};

} // namespace platform
