#pragma once

#include "platform/audio/AudioTypes.h"

#include <cstdint>
#include <string_view>

namespace platform {

// The process's audio session: the interruption listener, the category and route-override
// settings, and the current output route with its change listeners.
//
// The route is AudioRouteSpeaker while only the default output exists and AudioRouteHeadphone
// while an added output device is present. Every listener runs on the main thread, posted (see
// RunLoop), never inside the call that raised the event. All functions are safe from any thread.

constexpr AudioPropertyId AudioSessionPropertyAudioCategory = FourCharCode("acat");
constexpr std::uint32_t AudioSessionCategoryMediaPlayback = FourCharCode("medi");
constexpr AudioPropertyId AudioSessionPropertyOverrideAudioRoute = FourCharCode("ovrd");
constexpr std::uint32_t AudioSessionOverrideAudioRouteNone = 0;
constexpr AudioPropertyId AudioSessionPropertyAudioRouteChange = FourCharCode("roch");
constexpr AudioPropertyId AudioSessionPropertyAudioRoute = FourCharCode("rout");

constexpr std::uint32_t AudioSessionBeginInterruption = 1;
constexpr std::uint32_t AudioSessionEndInterruption = 0;

constexpr std::string_view AudioRouteSpeaker = "speaker";
constexpr std::string_view AudioRouteHeadphone = "headphone";

using AudioSessionInterruptionListener = void (*)(void* clientData, std::uint32_t state);
// For the route change, data holds the new route's name (dataSize bytes, no terminator), valid
// during the call.
using AudioSessionPropertyListener = void (*)(
    void* clientData, AudioPropertyId property, std::uint32_t dataSize, const void* data);

// Once per process; a second call fails with AudioStatusAlreadyInitialized. The first also opens
// the sound device ahead of the first output queue (see AudioRuntime::PrepareOutput).
AudioStatus AudioSessionInitialize(AudioSessionInterruptionListener listener, void* clientData);

// The category (a four-character code) and the route override (0 for none), each a 32-bit value.
// They are stored; playback on this system does not depend on them.
AudioStatus AudioSessionSetProperty(
    AudioPropertyId property, std::uint32_t dataSize, const void* data);

// The category and the route override as 32-bit values; the route as its name's bytes (no
// terminator). With outData null, *ioSize receives the size; otherwise *ioSize is the room in
// outData (too little fails with AudioStatusBadPropertySize) and receives the size written.
AudioStatus AudioSessionGetProperty(AudioPropertyId property, std::uint32_t* ioSize, void* outData);

// Only the route change can be listened to.
AudioStatus AudioSessionAddPropertyListener(
    AudioPropertyId property, AudioSessionPropertyListener listener, void* clientData);

// Events of the output devices, from the window layer (device added or removed) and from tests.
// A device change that changes the route raises the route change.
void RaiseRouteChange(std::string_view routeName);
void RaiseInterruption(std::uint32_t state);
void OutputDeviceAdded();
void OutputDeviceRemoved();

// Tests only: the session as a new process finds it (not initialised, no listeners, no category
// or override, the speaker route, no added device). Listeners already posted still run.
void AudioSessionResetForTests();

} // namespace platform
