/*
 * Drives an AudioOutput from its own thread without a sound device. Each pass mixes up to 1024
 * frames into a private buffer, optionally appends them to a WAV file, and commits them. Paced
 * mode spaces passes one period apart on platform::Clock, while unpaced mode loops as fast as the
 * output supplies audio. Stop joins the thread that Start launched, and the output given to Start
 * must outlive it. WavFile rewrites its 44-byte header after every write so the sizes in it match
 * the data.
 */
#include "platform/audio/AudioSinks.h"

#include "platform/foundation/Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {

namespace {

    using namespace std::chrono_literals;

    // A 16-bit PCM WAV file whose header always matches what was written.
    class WavFile {
    public:
        WavFile(std::FILE* file, AudioDeviceFormat format)
            : file(file)
            , format(format)
        {
            WriteHeader();
        }
        ~WavFile() { std::fclose(file); }
        WavFile(const WavFile&) = delete;
        WavFile& operator=(const WavFile&) = delete;

        void Write(const std::int16_t* samples, std::size_t frames)
        {
            // For example, 1024 stereo frames are 2048 samples, adding 4096 bytes to dataBytes;
            // the rewritten RIFF size is then 36 more than dataBytes.
            std::size_t count = frames * std::size_t(format.channels);
            std::fwrite(samples, sizeof *samples, count, file);
            dataBytes += std::uint32_t(count * sizeof *samples);
            WriteHeader();
        }

    private:
        void WriteHeader()
        {
            auto put32 = [](std::uint8_t* p, std::uint32_t v) {
                for (int i = 0; i < 4; ++i)
                    p[i] = std::uint8_t(v >> (8 * i));
            };
            auto put16 = [](std::uint8_t* p, std::uint32_t v) {
                p[0] = std::uint8_t(v);
                p[1] = std::uint8_t(v >> 8);
            };
            std::uint32_t channels = std::uint32_t(format.channels);
            std::uint32_t rate = std::uint32_t(format.sampleRate);
            std::uint8_t h[44]
                = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
            put32(h + 4, 36 + dataBytes);
            put32(h + 16, 16);
            put16(h + 20, 1);
            put16(h + 22, channels);
            put32(h + 24, rate);
            // Byte rate and block align for 16-bit samples: at 44100 Hz stereo, 176400 bytes per
            // second and 4 bytes per frame.
            put32(h + 28, rate * channels * 2);
            put16(h + 32, channels * 2);
            put16(h + 34, 16);
            h[36] = 'd';
            h[37] = 'a';
            h[38] = 't';
            h[39] = 'a';
            put32(h + 40, dataBytes);
            // The header is overwritten at the start and the position returned to the end so the
            // next samples append. The flush makes the updated file visible to readers.
            std::fseek(file, 0, SEEK_SET);
            std::fwrite(h, 1, sizeof h, file);
            std::fseek(file, 0, SEEK_END);
            std::fflush(file);
        }

        std::FILE* file;
        AudioDeviceFormat format;
        std::uint32_t dataBytes = 0;
    };

    class ClockedAudioSink final : public AudioSink {
    public:
        ClockedAudioSink(bool paced, std::unique_ptr<WavFile> wav, AudioDeviceFormat format)
            : paced(paced)
            , wav(std::move(wav))
            , format(format)
            , samples(std::make_unique<std::int16_t[]>(PeriodFrames * std::size_t(format.channels)))
        {
        }

        void Start(AudioOutput& output) override
        {
            thread
                = std::thread([this, &output] { paced ? RunPaced(output) : RunUnpaced(output); });
        }

        void Stop() override
        {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            stopped.notify_all();
            if (thread.joinable())
                thread.join();
        }

    private:
        // About 23 ms at 44.1 kHz: short enough that completions follow playback closely.
        static constexpr std::size_t PeriodFrames = 1024;

        void RunPaced(AudioOutput& output)
        {
            // One period, for example 1024 / 44100 s, about 23.2 ms, converted to the clock's own
            // duration type.
            auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(PeriodFrames) / format.sampleRate));
            auto deadline = Clock::now();
            while (!output.ShuttingDown()) {
                if (!output.AnyPlaying()) {
                    if (!output.WaitForWake())
                        return;
                    // After an idle wait the schedule restarts from now, so no backlog of periods
                    // is mixed at once.
                    deadline = Clock::now();
                    continue;
                }
                std::size_t given = output.Mix(samples.get(), PeriodFrames);
                if (given == 0) {
                    // Playing but nothing decoded yet (a start, an underrun): a period waited
                    // out here would hold the first samples back by up to its length, so the
                    // decoder's next announcement ends the wait.
                    if (!output.WaitForWakeUntil(Clock::now() + period))
                        return;
                    deadline = Clock::now();
                    continue;
                }
                if (wav)
                    wav->Write(samples.get(), given);
                output.Commit();
                // The deadline advances by a period rather than being set from the current time,
                // which keeps the average rate exact even though mixing uses part of each period.
                deadline += period;
                // After a long stall (a debugger, an overloaded machine) play on from now instead
                // of racing to catch up.
                if (Clock::now() - deadline > 250ms)
                    deadline = Clock::now();
                std::unique_lock lock(mutex);
                // Sleeps until the deadline, but returns at once once Stop has set stopping, which
                // ends the thread.
                if (Clock::WaitUntil(stopped, lock, deadline, [&] { return stopping; }))
                    return;
            }
        }

        void RunUnpaced(AudioOutput& output)
        {
            while (!output.ShuttingDown()) {
                std::size_t given = output.Mix(samples.get(), PeriodFrames);
                // Commit runs even when nothing was mixed. Only then does the loop block until the
                // output wakes it, and it returns when that wait returns false.
                output.Commit();
                if (given == 0 && !output.WaitForWake())
                    return;
            }
        }

        const bool paced;
        std::unique_ptr<WavFile> wav; // used by the sink's thread only
        AudioDeviceFormat format;
        std::unique_ptr<std::int16_t[]> samples; // used by the sink's thread only
        std::thread thread;
        std::mutex mutex;
        std::condition_variable stopped;
        bool stopping = false; // guarded by mutex
    };

} // namespace

std::unique_ptr<AudioSink> MakeNullAudioSink(bool paced, AudioDeviceFormat format)
{
    return std::make_unique<ClockedAudioSink>(paced, nullptr, format);
}

std::unique_ptr<AudioSink> MakeWavAudioSink(const std::string& path, AudioDeviceFormat format)
{
    // The WavFile takes over the handle and closes it when the sink is destroyed; a file that
    // cannot be opened yields no sink.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return nullptr;
    return std::make_unique<ClockedAudioSink>(
        true, std::make_unique<WavFile>(file, format), format);
}

} // namespace platform
