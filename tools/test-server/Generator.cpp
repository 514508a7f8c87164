/*
 * Builds a test music library on disk. Fill lays out the artist and album folders with album.txt
 * files and covers, and collects one EncodeJob per song. EncodeAll then runs those jobs on worker
 * threads: each writes a sine-tone WAV and turns it into an MP3 with lame. GenerateLibrary fills a
 * sibling folder named after the target and the process id, then renames it into place, so a
 * failure leaves the target as it was. Names, years, genres, tones and bit rates all come from the
 * running counters and the seed, so equal arguments give equal libraries.
 */
#include "Generator.h"

#include "CoverImage.h"
#include "platform/foundation/Failure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numbers>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared for posix_spawnp, which hands this process's environment to the lame child.
extern char** environ;

namespace testserver {

namespace fs = std::filesystem;
using platform::Failure;
using platform::FailureKind;

namespace {

    // Each list starts with the awkward names, so even a one-artist library has most of them.
    const char* const ArtistNames[] = {
        "Ørsted & Sons",
        "'Til Dawn Trio",
        "\"Blue\" Notes",
        "9 Volt <Collective>",
        "50 Fathoms",
        "Dana's \"Big\" Band",
        "Crème Brûlée",
        "Alpha Quartet",
        "Zephyr",
        "Élan Vital",
        "Mira & the Moons",
    };

    const char* const AlbumNames[] = {
        "First Light",
        "Rock & Roll <Live>",
        "Don't Look Back",
        "Say \"When\"",
        "It's \"Fine\"",
        "1999 Sessions",
        "Été Indien",
        "Night Drive",
        "Blue Hour",
        "Quiet Storm",
        "Straße",
        "Open Sky",
    };

    const char* const SongTitles[] = {
        "Dawn",
        "Rock & Roll",
        "Don't Stop",
        "\"Hello\"",
        "It's \"Over\"",
        "<Intro>",
        "7 Seas",
        "Naïve",
        "Café Noir",
        "Dusk",
        "Morning Tide",
        "Échappée",
        "Slow Burn",
        "Paper Moon",
    };

    const char* const Genres[]
        = { "Jazz", "Rock", "Electronic", "Folk", "Classical", "Hip-Hop", "Ambient" };

    constexpr int SampleRate = 44100;
    constexpr int ShortSeconds = 3;
    constexpr int LongSeconds = 30;
    constexpr int Bitrates[] = { 128, 96, 160 };

    // Takes names[index % N] and, once the list is used up, adds a round number: with the 11
    // artist names, index 3 gives the fourth name, index 14 gives the fourth name followed by "
    // 2", and index 25 gives it followed by " 3".
    template <std::size_t N> std::string Cycled(const char* const (&names)[N], std::size_t index)
    {
        std::string name = names[index % N];
        if (index >= N)
            name += " " + std::to_string(index / N + 1);
        return name;
    }

    struct EncodeJob {
        fs::path wav;
        fs::path mp3;
        double frequency;
        int seconds;
        int bitRate;
    };

    void WriteWav(const EncodeJob& job)
    {
        // 3 s at 44100 Hz gives 132300 samples and 264600 data bytes; a 30 s song has ten times
        // that.
        std::uint32_t samples = static_cast<std::uint32_t>(SampleRate * job.seconds);
        std::vector<std::int16_t> pcm(samples);
        constexpr int FadeSamples = SampleRate / 100; // no click at either end
        for (std::uint32_t i = 0; i < samples; ++i) {
            // The envelope is the smallest of 1 and each end's distance in samples divided by 441,
            // so the first and last 441 samples ramp linearly from and to zero; sample 220, for
            // example, gets about 0.5.
            double envelope
                = std::min({ 1.0, double(i) / FadeSamples, double(samples - i) / FadeSamples });
            // An amplitude of 0.3 of full scale keeps the 16-bit samples well inside their range.
            double value
                = std::sin(2 * std::numbers::pi * job.frequency * i / SampleRate) * 0.3 * envelope;
            pcm[i] = static_cast<std::int16_t>(value * 32767);
        }
        auto put32 = [](std::ofstream& out, std::uint32_t v) {
            out.write(reinterpret_cast<const char*>(&v), 4);
        };
        auto put16 = [](std::ofstream& out, std::uint16_t v) {
            out.write(reinterpret_cast<const char*>(&v), 2);
        };
        std::ofstream out(job.wav, std::ios::binary);
        std::uint32_t dataBytes = samples * 2;
        out.write("RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes of WAVE, the 24-byte fmt chunk
        // and the 8-byte data header, which make 36, plus the samples.
        put32(out, 36 + dataBytes);
        out.write("WAVEfmt ", 8);
        put32(out, 16);
        put16(out, 1); // PCM
        put16(out, 1); // mono
        put32(out, SampleRate);
        // Byte rate and block align follow from mono 16-bit samples: 2 bytes per sample frame,
        // 88200 bytes per second.
        put32(out, SampleRate * 2);
        put16(out, 2);
        put16(out, 16);
        out.write("data", 4);
        put32(out, dataBytes);
        out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
        // A failed write anywhere above leaves the stream failed, so this one check covers the
        // whole file.
        if (!out)
            throw Failure(FailureKind::Io, "can't write " + job.wav.string());
    }

    // Runs lame and waits for it; returns an error text, empty on success.
    std::string Encode(const EncodeJob& job)
    {
        WriteWav(job);
        std::string bitRate = std::to_string(job.bitRate);
        // Asks lame for a constant bit rate at the job's kbit/s in mono mode, reading the WAV and
        // writing the MP3 beside it.
        std::vector<std::string> arguments { "lame", "--quiet", "--cbr", "-b", bitRate, "-m", "m",
            job.wav.string(), job.mp3.string() };
        // posix_spawnp wants mutable char* entries ending in a null pointer; they point into
        // arguments, which lives until the call returns.
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int spawned = posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ);
        // posix_spawnp returns its error number instead of setting errno, hence strerror(spawned).
        if (spawned != 0)
            return std::string("can't run lame: ") + std::strerror(spawned);
        int status = 0;
        // Retries the wait when a signal interrupts it, so the status is read only after lame has
        // exited.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        std::error_code ignored;
        // The WAV is removed once lame has ended, whether or not it succeeded; a spawn failure
        // returns earlier and leaves the WAV in place.
        fs::remove(job.wav, ignored);
        // Both a death by signal and a non-zero exit count as failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "lame failed on " + job.mp3.filename().string();
        return {};
    }

    void EncodeAll(const std::vector<EncodeJob>& jobs)
    {
        // hardware_concurrency may report 0, and there may be fewer jobs than processors: 8
        // processors and 6 jobs give 6 workers, and 0 jobs still give one worker, which finds
        // nothing to do.
        unsigned workers = std::max(1u,
            std::min<unsigned>(
                std::thread::hardware_concurrency(), static_cast<unsigned>(jobs.size())));
        std::atomic<std::size_t> next = 0;
        std::mutex errorMutex;
        std::string firstError; // guarded by errorMutex
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w)
            threads.emplace_back([&] {
                // Each worker claims the next index atomically, so each job runs once, and the
                // worker stops when the counter passes the end.
                for (std::size_t i = next++; i < jobs.size(); i = next++) {
                    std::string error;
                    try {
                        error = Encode(jobs[i]);
                    } catch (const std::exception& failure) {
                        error = failure.what();
                    }
                    // Only the first error recorded is kept; the remaining jobs still run before
                    // it is thrown.
                    if (!error.empty()) {
                        std::lock_guard lock(errorMutex);
                        if (firstError.empty())
                            firstError = error;
                    }
                }
            });
        for (auto& thread : threads)
            thread.join();
        if (!firstError.empty())
            throw Failure(FailureKind::Io, firstError);
    }

    // Pads track numbers to two places: 1 gives "01", 12 gives "12".
    std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

    void Fill(const fs::path& folder, int artistCount, std::uint64_t seed)
    {
        std::vector<EncodeJob> jobs;
        int albumIndex = 0;
        int songIndex = 0;
        // albumIndex and songIndex run across all artists, so names, covers, tones and bit rates
        // keep cycling instead of restarting for each artist.
        for (int a = 0; a < artistCount; ++a) {
            fs::path artistFolder = folder / Cycled(ArtistNames, static_cast<std::size_t>(a));
            for (int b = 0; b < 2; ++b, ++albumIndex) {
                fs::path albumFolder
                    = artistFolder / Cycled(AlbumNames, static_cast<std::size_t>(albumIndex));
                fs::create_directories(albumFolder);
                std::ofstream info(albumFolder / "album.txt");
                // Years stay within 1961..2020. With seed 0, album 0 gets 1961 and album 1 gets
                // 1968; seed 1 makes album 0 1964.
                info << "year=" << 1961 + (albumIndex * 7 + seed * 3) % 60 << "\n";
                // Genres step by three per album through the seven names; with seed 0, albums 0, 1
                // and 2 get Jazz, Folk and Ambient.
                info << "genre=" << Genres[(albumIndex * 3 + seed) % std::size(Genres)] << "\n";
                if (!info)
                    throw Failure(FailureKind::Io,
                        "can't write the album information in " + albumFolder.string());
                // Differs per seed and album, and is handed to the cover writer.
                std::uint64_t pattern = (seed + 1) * 0x9E3779B97F4A7C15ull
                    + static_cast<std::uint64_t>(albumIndex) * 0x100000001B3ull;
                // The second album has no cover; the others alternate between JPEG and PNG.
                if (albumIndex % 2 == 0)
                    WriteJpegCover(albumFolder / "cover.jpg", pattern);
                else if (albumIndex != 1)
                    WritePngCover(albumFolder / "cover.png", pattern);
                for (int s = 0; s < 3; ++s, ++songIndex) {
                    std::string stem = TwoDigits(s + 1) + " "
                        + Cycled(SongTitles, static_cast<std::size_t>(songIndex));
                    EncodeJob job;
                    job.wav = albumFolder / (stem + ".wav");
                    job.mp3 = albumFolder / (stem + ".mp3");
                    // Tones rise by 11 Hz per song from 220 Hz plus seed % 11; with seed 0, song 2
                    // is 242 Hz.
                    job.frequency = 220 + 11.0 * songIndex + static_cast<double>(seed % 11);
                    // Songs 5, 11, 17 and every sixth one after them last 30 s; the rest last 3 s.
                    job.seconds = songIndex % 6 == 5 ? LongSeconds : ShortSeconds;
                    // Bit rates cycle per album as 128, 96, 160, 128 and so on.
                    job.bitRate = Bitrates[albumIndex % std::size(Bitrates)];
                    jobs.push_back(job);
                }
            }
        }
        // All the audio is encoded before the marker is written, so a folder that carries the
        // marker holds a finished library.
        EncodeAll(jobs);
        std::ofstream marker(folder / GeneratedMarker);
        marker << "artists=" << artistCount << "\nseed=" << seed << "\n";
        if (!marker)
            throw Failure(FailureKind::Io, "can't write " + (folder / GeneratedMarker).string());
    }

} // namespace

void GenerateLibrary(const fs::path& folder, int artists, std::uint64_t seed)
{
    std::error_code error;
    bool exists = fs::exists(folder, error);
    // A folder that exists, is not empty and lacks the marker is refused. A folder holding the
    // marker, an empty folder or no folder at all may be replaced.
    if (exists && !fs::is_empty(folder, error) && !fs::exists(folder / GeneratedMarker, error))
        throw Failure(FailureKind::Io,
            folder.string() + " holds files that are no generated library; it is left alone");
    // Normalizing drops a trailing slash, which would leave an empty file name. Thus "lib/"
    // becomes "lib", and process 1234 uses "lib.partial.1234" and "lib.old.1234" as siblings.
    fs::path target = fs::absolute(folder).lexically_normal();
    if (target.filename().empty())
        target = target.parent_path();
    fs::create_directories(target.parent_path());
    // Appended rather than concatenated: GCC 12 at -O3 reports a false overlap in the latter.
    std::string suffix = ".";
    // The process id keeps two generators running at the same time from sharing a partial or old
    // folder.
    suffix += std::to_string(::getpid());
    fs::path partial = target.string() + ".partial" + suffix;
    fs::path old = target.string() + ".old" + suffix;
    // A leftover partial folder with this process id is cleared so that Fill starts from nothing.
    fs::remove_all(partial, error);
    try {
        fs::create_directories(partial);
        Fill(partial, artists, seed);
        // The previous library is moved aside before the new one takes its name, and it is deleted
        // only afterwards.
        if (exists)
            fs::rename(target, old);
        fs::rename(partial, target);
        fs::remove_all(old, error);
    } catch (const fs::filesystem_error& failure) {
        fs::remove_all(partial, error);
        throw Failure(FailureKind::Io, failure.what());
    } catch (...) {
        fs::remove_all(partial, error);
        throw;
    }
}

} // namespace testserver
