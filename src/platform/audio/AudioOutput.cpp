/*
 * Builds the process's audio output from the CALYXO_AUDIO setting and runs the mixer that sinks
 * pull from. Create picks a sink, falling back to the paced null sink, and starts it. The sink's
 * thread then calls Mix, Commit and the wait methods, while queues register sources and call Wake.
 * One mutex guards the source list, the mix buffer and the shutdown flag. The destructor flags
 * shutdown, wakes the waiters and stops the sink.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/AudioSinks.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/OutputVolume.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

    std::string AudioChoice()
    {
        const char* env = std::getenv("CALYXO_AUDIO");
        // An unset variable reads as empty, which both ChoosesDevice and Create treat like sdl.
        return env ? env : "";
    }

} // namespace

bool AudioOutput::ChoosesDevice()
{
    std::string choice = AudioChoice();
    return choice.empty() || choice == "sdl";
}

std::unique_ptr<AudioOutput> AudioOutput::Create(
    AudioDeviceFormat firstFormat, std::optional<OpenedDevice> device)
{
    std::string choice = AudioChoice();
    std::unique_ptr<AudioSink> sink;
    AudioDeviceFormat format = firstFormat;

    if (choice.empty() || choice == "sdl") {
        if (device) {
            sink = std::move(device->sink);
            if (sink)
                format = device->format;
        } else {
            sink = OpenSdlAudioSink(format);
        }
        if (!sink) {
            ConsoleLine(
                "audio: no sound device opened; playing into the silent clock-paced output");
            // The silent fallback plays in the first queue's format, not in whatever the device
            // attempt left in format.
            format = firstFormat;
        }
    } else if (choice == "null:unpaced") {
        sink = MakeNullAudioSink(false, format);
    } else if (choice.rfind("wav:", 0) == 0) {
        sink = MakeWavAudioSink(choice.substr(4), format);
        if (!sink)
            ConsoleLine("audio: the WAV file could not be created; playing into the silent output");
    } else if (choice != "null") {
        ConsoleLine("audio: CALYXO_AUDIO names no known output; playing into the silent output");
    }
    if (!sink)
        sink = MakeNullAudioSink(true, format);

    std::unique_ptr<AudioOutput> output(new AudioOutput(format));
    output->sink = std::move(sink);
    // Started only after the sink is stored, because the sink's thread begins calling into the
    // output from Start.
    output->sink->Start(*output);
    return output;
}

AudioOutput::AudioOutput(AudioDeviceFormat format)
    : format(format)
    , mixBuffer(std::make_unique<std::int32_t[]>(MixChunkFrames * std::size_t(format.channels)))
{
    sources.reserve(8);
}

AudioOutput::~AudioOutput()
{
    {
        std::lock_guard lock(mutex);
        shuttingDown = true;
    }
    woken.notify_all();
    // Waiters have been released first, and Stop returns only once the output is no longer called,
    // so the members outlive the sink's use of them.
    sink->Stop();
}

void AudioOutput::AddSource(AudioMixSource* source)
{
    std::lock_guard lock(mutex);
    sources.push_back(source);
}

void AudioOutput::RemoveSource(AudioMixSource* source)
{
    std::lock_guard lock(mutex);
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

void AudioOutput::Wake()
{
    wakePending.store(true);
    if (!sinkWaiting.load())
        return;
    {
        // Taking and dropping the lock means a sink between its predicate check and its wait has
        // reached the wait before the notify, so the wake is not lost.
        std::lock_guard lock(mutex);
    }
    woken.notify_all();
}

bool AudioOutput::WaitForWake()
{
    std::unique_lock lock(mutex);
    sinkWaiting.store(true);
    // The exchange consumes the pending wake, so one Wake ends at most one wait.
    woken.wait(lock, [&] { return wakePending.exchange(false) || shuttingDown; });
    sinkWaiting.store(false);
    return !shuttingDown;
}

bool AudioOutput::WaitForWakeUntil(Clock::time_point deadline)
{
    std::unique_lock lock(mutex);
    sinkWaiting.store(true);
    Clock::WaitUntil(
        woken, lock, deadline, [&] { return wakePending.exchange(false) || shuttingDown; });
    sinkWaiting.store(false);
    return !shuttingDown;
}

bool AudioOutput::ShuttingDown()
{
    std::lock_guard lock(mutex);
    return shuttingDown;
}

void AudioOutput::Commit()
{
    std::lock_guard lock(mutex);
    for (AudioMixSource* source : sources)
        source->Committed();
}

bool AudioOutput::AnyPlaying()
{
    std::lock_guard lock(mutex);
    return std::any_of(
        sources.begin(), sources.end(), [](AudioMixSource* s) { return s->IsPlaying(); });
}

std::size_t AudioOutput::Mix(std::int16_t* out, std::size_t frames)
{
    float master = OutputVolume::Get();
    std::size_t channels = std::size_t(format.channels);
    std::size_t given = 0;
    std::lock_guard lock(mutex);
    for (std::size_t done = 0; done < frames;) {
        // Example: 10000 frames mix in chunks of 4096, 4096 and 1808.
        std::size_t n = std::min(frames - done, MixChunkFrames);
        std::int32_t* mix = mixBuffer.get();
        std::memset(mix, 0, n * channels * sizeof *mix);
        std::size_t chunkGiven = 0;
        for (AudioMixSource* source : sources)
            chunkGiven = std::max(chunkGiven, source->MixInto(mix, n, master));
        std::int16_t* o = out + done * channels;
        for (std::size_t i = 0; i < n * channels; ++i)
            o[i] = std::int16_t(std::clamp(mix[i], -32768, 32767));
        // Frames count as given up to the last one a source gave; a source that ran short inside
        // the chunk left silence before it, which is what a device plays.
        if (chunkGiven > 0)
            given = done + chunkGiven;
        done += n;
    }
    // Example: no source gives frames in the first chunk and one gives 1000 in the second, so 4096
    // + 1000 = 5096 is returned; a later empty chunk leaves it there.
    return given;
}

} // namespace platform
