// Parses and decodes a five-minute 320 kbit/s MP3 through the stream parser and an output queue
// into the unpaced null sink, in turns with a reference. Two rows:
//   FiveMinutes320k     wall time; the reference is libmpg123 decoding the same bytes in this
//                       process, fed in the same pieces, to the same format.
//   FiveMinutes320kCpu  processor time of every thread of ours (the feeder's parsing and copying
//                       into the queue's buffers, the queue's decoding, the sink's mixing); the
//                       reference is the mpg123 program decoding the same file in test mode
//                       (-t: no output), its whole process from start to end (reading the file
//                       included). The file's bytes are in memory on our side.

#include "platform/audio/AudioFileStream.h"
#include "platform/audio/AudioQueue.h"

#include "support/PairedRuns.h"
#include "support/Process.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int BufferCount = 128;
constexpr std::uint32_t BufferBytes = 65536;
constexpr std::uint32_t PacketsPerBuffer = 48;

fs::path MakeFile()
{
    fs::path folder = fs::temp_directory_path() / "calyxo-audio-bench";
    fs::create_directories(folder);
    fs::path mp3 = folder / "five-minutes-320k.mp3";
    if (fs::exists(mp3))
        return mp3;
    fs::path wav = folder / "tone.wav";
    constexpr int Rate = 44100;
    constexpr int Seconds = 300;
    std::ofstream out(wav, std::ios::binary);
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(char(v >> (8 * i)));
    };
    std::uint32_t dataBytes = Rate * Seconds * 4;
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(2, 2), put(Rate, 4), put(Rate * 4, 4), put(4, 2), put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (int i = 0; i < Rate * Seconds; ++i) {
        double t = double(i) / Rate;
        // A sweep keeps the encoder busy on every frame.
        put(std::uint16_t(std::int16_t(9000 * std::sin(2 * M_PI * (200 + 30 * t) * t))), 2);
        put(std::uint16_t(std::int16_t(9000 * std::sin(2 * M_PI * (500 + 10 * t) * t))), 2);
    }
    out.close();
    std::string command = "lame --quiet --cbr -b 320 '" + wav.string() + "' '" + mp3.string() + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    fs::remove(wav);
    return mp3;
}

// A minimal player: the parser's packets go into a ring of queue buffers; the feeder waits for a
// free buffer when all are queued.
struct Player {
    platform::AudioQueueRef queue = nullptr;
    platform::AudioQueueBufferRef buffers[BufferCount] = {};
    platform::AudioStreamPacketDescription descriptions[PacketsPerBuffer];
    std::mutex mutex;
    std::condition_variable freed;
    bool inUse[BufferCount] = {}; // guarded by mutex
    int queued = 0; // guarded by mutex
    int fill = 0;
    std::uint32_t bytesFilled = 0;
    std::uint32_t packetsFilled = 0;

    static void OnProperty(
        void* self, platform::AudioFileStreamID stream, platform::AudioPropertyId property)
    {
        auto* p = static_cast<Player*>(self);
        if (property != platform::AudioFileStreamPropertyReadyToProducePackets)
            return;
        platform::AudioStreamBasicDescription format;
        std::uint32_t size = sizeof format;
        platform::AudioFileStreamGetProperty(
            stream, platform::AudioFileStreamPropertyDataFormat, &size, &format);
        platform::AudioQueueNewOutput(&format, &Player::OnCompleted, p, &p->queue);
        for (int i = 0; i < BufferCount; ++i) {
            platform::AudioQueueAllocateBuffer(p->queue, BufferBytes, &p->buffers[i]);
            p->buffers[i]->userData = reinterpret_cast<void*>(std::intptr_t(i));
        }
        platform::AudioQueueStart(p->queue);
    }

    static void OnPackets(void* self, std::uint32_t, std::uint32_t count, const void* data,
        const platform::AudioStreamPacketDescription* packets)
    {
        auto* p = static_cast<Player*>(self);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (p->bytesFilled + packets[i].dataByteSize > BufferBytes)
                p->Enqueue();
            std::memcpy(static_cast<std::uint8_t*>(p->buffers[p->fill]->audioData) + p->bytesFilled,
                static_cast<const std::uint8_t*>(data) + packets[i].startOffset,
                packets[i].dataByteSize);
            p->descriptions[p->packetsFilled++]
                = { std::int64_t(p->bytesFilled), 0, packets[i].dataByteSize };
            p->bytesFilled += packets[i].dataByteSize;
            if (p->packetsFilled == PacketsPerBuffer)
                p->Enqueue();
        }
    }

    void Enqueue()
    {
        if (packetsFilled == 0)
            return;
        {
            std::lock_guard lock(mutex);
            inUse[fill] = true;
            ++queued;
        }
        buffers[fill]->audioDataByteSize = bytesFilled;
        platform::AudioQueueEnqueueBuffer(queue, buffers[fill], packetsFilled, descriptions);
        fill = (fill + 1) % BufferCount;
        bytesFilled = packetsFilled = 0;
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return !inUse[fill]; });
    }

    static void OnCompleted(void* self, platform::AudioQueueRef, platform::AudioQueueBufferRef b)
    {
        auto* p = static_cast<Player*>(self);
        {
            std::lock_guard lock(p->mutex);
            p->inUse[reinterpret_cast<std::intptr_t>(b->userData)] = false;
            --p->queued;
        }
        p->freed.notify_all();
    }

    void WaitUntilPlayed()
    {
        Enqueue();
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return queued == 0; });
    }
};

void PlayFile(const std::vector<std::uint8_t>& bytes)
{
    Player player;
    platform::AudioFileStreamID stream = nullptr;
    platform::AudioFileStreamOpen(
        &player, &Player::OnProperty, &Player::OnPackets, platform::AudioFileMP3Type, &stream);
    for (std::size_t at = 0; at < bytes.size(); at += 16384) {
        std::size_t n = std::min<std::size_t>(16384, bytes.size() - at);
        platform::AudioFileStreamParseBytes(stream, std::uint32_t(n), bytes.data() + at, 0);
    }
    player.WaitUntilPlayed();
    platform::AudioFileStreamClose(stream);
    platform::AudioQueueDispose(player.queue);
}

// libmpg123 alone on the same bytes, fed in the same pieces and decoding to the same format the
// queue asks for (the stream's rate, 16-bit, its channels).
std::size_t ReferenceDecode(const std::vector<std::uint8_t>& bytes)
{
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder)
        std::abort();
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(decoder);
    mpg123_format(decoder, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(decoder);
    std::size_t decodedBytes = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 16384) {
        std::size_t n = std::min<std::size_t>(16384, bytes.size() - at);
        mpg123_feed(decoder, bytes.data() + at, n);
        for (;;) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            std::size_t size = 0;
            int result = mpg123_decode_frame(decoder, &frame, &audio, &size);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
            decodedBytes += size;
        }
    }
    mpg123_delete(decoder);
    return decodedBytes;
}

void FiveMinutes320k(benchmark::State& state)
{
    fs::path mp3 = MakeFile();
    std::ifstream in(mp3, std::ios::binary);
    std::vector<std::uint8_t> bytes(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mpg123_init();
    bench::PairedRuns runs;
    for (auto _ : state) {
        bench::MeasurePair(
            runs,
            [&] {
                auto start = bench::BenchClock::now();
                PlayFile(bytes);
                return bench::MillisecondsSince(start);
            },
            [&] {
                auto start = bench::BenchClock::now();
                benchmark::DoNotOptimize(ReferenceDecode(bytes));
                return bench::MillisecondsSince(start);
            });
    }
    runs.Report(state, "ms", "libmpg123 decoding the same bytes in-process");
}

BENCHMARK(FiveMinutes320k)->Unit(benchmark::kMillisecond)->Iterations(5);

double CpuMs(const rusage& usage)
{
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void FiveMinutes320kCpu(benchmark::State& state)
{
    fs::path mp3 = MakeFile();
    std::ifstream in(mp3, std::ios::binary);
    std::vector<std::uint8_t> bytes(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bench::PairedRuns runs;
    for (auto _ : state) {
        bench::MeasurePair(
            runs,
            [&] {
                rusage before {}, after {};
                getrusage(RUSAGE_SELF, &before);
                PlayFile(bytes);
                getrusage(RUSAGE_SELF, &after);
                return CpuMs(after) - CpuMs(before);
            },
            [&] {
                pid_t pid = bench::Spawn({ "mpg123", "-q", "-t", mp3.string() });
                rusage usage {};
                int status = 0;
                while (wait4(pid, &status, 0, &usage) < 0) { }
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    state.SkipWithError("the mpg123 program failed");
                return CpuMs(usage);
            });
    }
    runs.Report(state, "ms CPU", "the mpg123 program decoding the same file without output");
}

BENCHMARK(FiveMinutes320kCpu)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Before the first queue: the output is chosen once per process.
    setenv("CALYXO_AUDIO", "null:unpaced", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
