/*
 * Keeps one process-wide session record behind a mutex and exposes it through free functions.
 * Properties read and write the stored category, override and route, and device events keep a
 * count of added outputs that selects the route. Each listener call is posted to the main run
 * loop, where the task copies what it needs under the lock and calls out after releasing it.
 */
#include "platform/audio/AudioSession.h"

#include "platform/audio/AudioRuntime.h"
#include "platform/foundation/RunLoop.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

    // Every field starts at the value AudioSessionResetForTests restores; addedOutputs counts
    // added devices and never goes below zero.
    struct SessionState {
        std::mutex mutex;
        // All guarded by mutex.
        bool initialised = false;
        AudioSessionInterruptionListener interruptionListener = nullptr;
        void* interruptionData = nullptr;
        std::uint32_t category = 0;
        std::uint32_t routeOverride = AudioSessionOverrideAudioRouteNone;
        std::string route { AudioRouteSpeaker };
        int addedOutputs = 0;
        std::vector<std::pair<AudioSessionPropertyListener, void*>> routeListeners;
    };

    SessionState& TheSession()
    {
        // Never destroyed: posted listeners may still run while the process exits.
        static SessionState* state = new SessionState();
        return *state;
    }

    void PostRouteChange(std::string route)
    {
        // The route is captured by value, so listeners see the route as it was when raised, even
        // if another change lands before the task runs.
        RunLoop::Main().Post([route = std::move(route)] {
            SessionState& s = TheSession();
            // Listeners are copied under the lock and called without it, because a listener that
            // reads a property or adds a listener takes the same non-recursive mutex.
            std::vector<std::pair<AudioSessionPropertyListener, void*>> listeners;
            {
                std::lock_guard lock(s.mutex);
                listeners = s.routeListeners;
            }
            for (auto& [listener, clientData] : listeners)
                listener(clientData, AudioSessionPropertyAudioRouteChange,
                    std::uint32_t(route.size()), route.data());
        });
    }

    // With outData null only the size is reported. Otherwise *ioSize of 2 fails and is left
    // unchanged, while 8 copies 4 bytes and sets *ioSize to 4.
    AudioStatus ReadValue(std::uint32_t value, std::uint32_t* ioSize, void* outData)
    {
        if (outData) {
            if (*ioSize < sizeof value)
                return AudioStatusBadPropertySize;
            std::memcpy(outData, &value, sizeof value);
        }
        *ioSize = sizeof value;
        return AudioStatusOk;
    }

} // namespace

AudioStatus AudioSessionInitialize(AudioSessionInterruptionListener listener, void* clientData)
{
    SessionState& s = TheSession();
    {
        std::lock_guard lock(s.mutex);
        if (s.initialised)
            return AudioStatusAlreadyInitialized;
        // The flag is set under the lock before output is prepared, so a concurrent second call
        // fails instead of preparing output again.
        s.initialised = true;
        s.interruptionListener = listener;
        s.interruptionData = clientData;
    }
    // A program sets up its session to play: the device opens meanwhile, off this thread.
    AudioRuntime::Get().PrepareOutput();
    return AudioStatusOk;
}

AudioStatus AudioSessionSetProperty(
    AudioPropertyId property, std::uint32_t dataSize, const void* data)
{
    if (property != AudioSessionPropertyAudioCategory
        && property != AudioSessionPropertyOverrideAudioRoute)
        return AudioStatusUnknownProperty;
    std::uint32_t value = 0;
    // Exactly four bytes are accepted, and the value itself is not checked: any 32-bit category or
    // override is stored as given.
    if (dataSize != sizeof value || !data)
        return AudioStatusBadPropertySize;
    std::memcpy(&value, data, sizeof value);
    SessionState& s = TheSession();
    std::lock_guard lock(s.mutex);
    (property == AudioSessionPropertyAudioCategory ? s.category : s.routeOverride) = value;
    return AudioStatusOk;
}

AudioStatus AudioSessionGetProperty(AudioPropertyId property, std::uint32_t* ioSize, void* outData)
{
    if (!ioSize)
        return AudioStatusInvalidArgument;
    SessionState& s = TheSession();
    std::lock_guard lock(s.mutex);
    switch (property) {
    case AudioSessionPropertyAudioCategory:
        return ReadValue(s.category, ioSize, outData);
    case AudioSessionPropertyOverrideAudioRoute:
        return ReadValue(s.routeOverride, ioSize, outData);
    case AudioSessionPropertyAudioRoute:
        if (outData) {
            // The name is copied without a terminator, so the speaker route needs *ioSize of at
            // least 7.
            if (*ioSize < s.route.size())
                return AudioStatusBadPropertySize;
            std::memcpy(outData, s.route.data(), s.route.size());
        }
        *ioSize = std::uint32_t(s.route.size());
        return AudioStatusOk;
    default:
        return AudioStatusUnknownProperty;
    }
}

AudioStatus AudioSessionAddPropertyListener(
    AudioPropertyId property, AudioSessionPropertyListener listener, void* clientData)
{
    if (property != AudioSessionPropertyAudioRouteChange)
        return AudioStatusUnknownProperty;
    if (!listener)
        return AudioStatusInvalidArgument;
    SessionState& s = TheSession();
    std::lock_guard lock(s.mutex);
    // Duplicates are not checked: the same listener and data added twice are called twice per
    // change.
    s.routeListeners.emplace_back(listener, clientData);
    return AudioStatusOk;
}

void RaiseRouteChange(std::string_view routeName)
{
    {
        SessionState& s = TheSession();
        std::lock_guard lock(s.mutex);
        s.route = routeName;
    }
    PostRouteChange(std::string(routeName));
}

void RaiseInterruption(std::uint32_t state)
{
    // The listener is read when the task runs, not when the event is raised; if none is set by
    // then, nothing is called.
    RunLoop::Main().Post([state] {
        SessionState& s = TheSession();
        AudioSessionInterruptionListener listener = nullptr;
        void* clientData = nullptr;
        {
            std::lock_guard lock(s.mutex);
            listener = s.interruptionListener;
            clientData = s.interruptionData;
        }
        if (listener)
            listener(clientData, state);
    });
}

void OutputDeviceAdded()
{
    bool changed = false;
    {
        SessionState& s = TheSession();
        std::lock_guard lock(s.mutex);
        // Only the step from zero to one added device changes the route. With two devices added,
        // removing one keeps the headphone route.
        changed = ++s.addedOutputs == 1;
    }
    // Raised after the lock is released because RaiseRouteChange takes the same mutex.
    if (changed)
        RaiseRouteChange(AudioRouteHeadphone);
}

void OutputDeviceRemoved()
{
    bool changed = false;
    {
        SessionState& s = TheSession();
        std::lock_guard lock(s.mutex);
        // A removal with no added device recorded is ignored, which keeps the count from going
        // negative.
        if (s.addedOutputs == 0)
            return;
        changed = --s.addedOutputs == 0;
    }
    if (changed)
        RaiseRouteChange(AudioRouteSpeaker);
}

void AudioSessionResetForTests()
{
    SessionState& s = TheSession();
    std::lock_guard lock(s.mutex);
    s.initialised = false;
    s.interruptionListener = nullptr;
    s.interruptionData = nullptr;
    s.category = 0;
    s.routeOverride = AudioSessionOverrideAudioRouteNone;
    s.route = AudioRouteSpeaker;
    s.addedOutputs = 0;
    s.routeListeners.clear();
}

} // namespace platform
