/*
 * Keeps the output volume and its change handlers in one process-wide state under a mutex, never
 * destroyed, so it stays usable while static objects are destroyed at exit. Handler ids start at 1
 * and are never reused; removing an unknown id does nothing.
 */
#include "platform/foundation/OutputVolume.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

    struct VolumeState {
        std::mutex mutex;
        float volume = 1.0f; // guarded by mutex
        OutputVolume::HandlerId nextId = 1; // guarded by mutex
        std::vector<std::pair<OutputVolume::HandlerId, std::function<void(float)>>>
            handlers; // guarded by mutex
    };

    VolumeState& TheState()
    {
        static VolumeState* state = new VolumeState();
        return *state;
    }

} // namespace

float OutputVolume::Get()
{
    auto& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.volume;
}

void OutputVolume::Set(float volume)
{
    if (std::isnan(volume))
        return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    auto& state = TheState();
    std::vector<std::function<void(float)>> toCall;
    {
        std::lock_guard lock(state.mutex);
        // Equal after clamping means no change, so setting 1.5 while at 1.0 calls no handler.
        if (state.volume == volume)
            return;
        state.volume = volume;
        for (auto& entry : state.handlers)
            toCall.push_back(entry.second);
    }
    // Handlers run from a copy outside the lock, so one may call Get, Set or the handler methods
    // without deadlock; a handler removed after the copy was taken still runs this once.
    for (auto& handler : toCall)
        handler(volume);
}

OutputVolume::HandlerId OutputVolume::AddChangeHandler(std::function<void(float)> handler)
{
    auto& state = TheState();
    std::lock_guard lock(state.mutex);
    HandlerId id = state.nextId++;
    state.handlers.emplace_back(id, std::move(handler));
    return id;
}

void OutputVolume::RemoveChangeHandler(HandlerId id)
{
    auto& state = TheState();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.handlers, [id](const auto& entry) { return entry.first == id; });
}

} // namespace platform
