#pragma once

// Private to the audio folder: the sinks AudioOutput chooses from.

#include "platform/audio/AudioOutput.h"

#include <memory>
#include <string>

namespace platform {

// The default SDL audio device, or nothing when none opens. format receives what the device
// plays (16-bit samples, usually 44.1 kHz stereo).
std::unique_ptr<AudioSink> OpenSdlAudioSink(AudioDeviceFormat& format);

// Silent output in format on a thread of its own: paced, it takes audio in real time as
// platform::Clock runs; unpaced, as fast as the sources give it.
std::unique_ptr<AudioSink> MakeNullAudioSink(bool paced, AudioDeviceFormat format);

// Paced like the null sink, and records what is played into a 16-bit WAV file in format. The
// file is a complete WAV file after every write, so it can be read while playback goes on.
// Nothing when the file cannot be created.
std::unique_ptr<AudioSink> MakeWavAudioSink(const std::string& path, AudioDeviceFormat format);

} // namespace platform
