#pragma once

// Private to the audio folder: the mixer between the output queues and the sink.

#include "platform/foundation/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

struct AudioDeviceFormat {
    int sampleRate = 44100;
    int channels = 2;
};

// What the mixer pulls from: one output queue. Calls come from the sink's thread with the
// output's lock held; a source never calls into the output while holding its own lock.
class AudioMixSource {
public:
    // Adds up to frames frames (interleaved, device channels) of played audio to mix, each sample
    // scaled by the source's own volume times masterGain. Returns how many frames it gave: 0 when
    // it is not playing or has nothing decoded.
    virtual std::size_t MixInto(std::int32_t* mix, std::size_t frames, float masterGain) = 0;
    // What MixInto gave so far has been played (handed to the device or written).
    virtual void Committed() = 0;
    virtual bool IsPlaying() = 0;

protected:
    ~AudioMixSource() = default;
};

class AudioSink;

// The process's one audio output: it mixes every registered source into the sink. The sink is
// chosen from CALYXO_AUDIO when the output is made:
//   unset or "sdl"   the default SDL audio device; when none opens, the paced null sink, with one
//                    console line
//   "null"           consumes audio in real time, paced by platform::Clock
//   "null:unpaced"   consumes audio as fast as it is decoded (benchmarks)
//   "wav:PATH"       paced like "null", and records what is played into a 16-bit WAV file
// The null and WAV sinks play in firstFormat (the first queue's rate and channels); the SDL sink
// in what the device takes. platform::OutputVolume is applied as a master gain.
//
// All members are safe from any thread.
class AudioOutput {
public:
    // A sound device opened ahead of the output (AudioRuntime::PrepareOutput); no sink when it
    // did not open.
    struct OpenedDevice {
        std::unique_ptr<AudioSink> sink;
        AudioDeviceFormat format;
    };

    // Whether CALYXO_AUDIO chooses the sound device, as Create reads it.
    static bool ChoosesDevice();

    // With device, the sound device is not opened again: Create takes that one (or, when it did
    // not open, falls back as below). Where CALYXO_AUDIO chooses another output, it is closed.
    static std::unique_ptr<AudioOutput> Create(
        AudioDeviceFormat firstFormat, std::optional<OpenedDevice> device = std::nullopt);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    AudioDeviceFormat Format() const { return format; }

    void AddSource(AudioMixSource* source);
    // Once this returns, the mixer never touches the source again.
    void RemoveSource(AudioMixSource* source);

    // Something may have become playable (a start, newly decoded audio). Never call it while
    // holding a source's lock.
    void Wake();

    // For sinks. Fills out with frames frames of mixed audio (silence where no source gives any)
    // and returns how many frames some source gave. Once the sink has played them it calls
    // Commit, which lets the sources complete the buffers whose audio that was.
    std::size_t Mix(std::int16_t* out, std::size_t frames);
    void Commit();
    bool AnyPlaying();
    // Waits until Wake or Shutdown; returns false once shut down.
    bool WaitForWake();
    // The same, giving up at the deadline.
    bool WaitForWakeUntil(Clock::time_point deadline);
    bool ShuttingDown();
    // Whether the sink sleeps until a wake: it has played everything it mixed.
    bool SinkWaiting() const { return sinkWaiting.load(); }

private:
    explicit AudioOutput(AudioDeviceFormat format);

    static constexpr std::size_t MixChunkFrames = 4096;

    AudioDeviceFormat format;
    std::mutex mutex;
    std::condition_variable woken;
    std::vector<AudioMixSource*> sources; // guarded by mutex
    std::unique_ptr<std::int32_t[]> mixBuffer; // used by Mix under mutex
    // Wake is called for every decoded frame, so it touches the mutex only when the sink sleeps:
    // it sets wakePending, then looks at sinkWaiting; the sink sets sinkWaiting, then looks at
    // wakePending, so one of them always sees the other.
    std::atomic<bool> wakePending { false };
    std::atomic<bool> sinkWaiting { false };
    bool shuttingDown = false; // guarded by mutex
    std::unique_ptr<AudioSink> sink; // set once in Create, before any source is added
};

// Where mixed audio goes. Start begins pulling from the output (on the sink's own thread);
// Stop ends it and returns when the output is no longer called.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Start(AudioOutput& output) = 0;
    virtual void Stop() = 0;
};

} // namespace platform
