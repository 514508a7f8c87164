#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The process-wide output volume, 0.0 to 1.0, that the audio output applies on top of each
// queue's own volume. Change handlers run on the thread that changed the value, after the
// change, and only when the value really changed. Safe from any thread.
class OutputVolume {
public:
    using HandlerId = std::uint64_t;

    static float Get();
    // Clamped to 0.0-1.0; NaN is ignored.
    static void Set(float volume);

    static HandlerId AddChangeHandler(std::function<void(float)> handler);
    static void RemoveChangeHandler(HandlerId id);
};

} // namespace platform
