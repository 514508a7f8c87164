#pragma once

// Helpers for the player tests: what a player raised and when, waiting for its state, feeding it,
// and MP3 fixtures of shapes the audio tests don't need.

#include "platform/audio/AudioTestSupport.h"

#include "platform/foundation/Clock.h"
#include "playback/StreamingPlayback.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace playertest {

using namespace std::chrono_literals;
using audiotest::Bytes;
using audiotest::fs::path;
using platform::Clock;

// Every event a player raised, in order, with the clock time and the thread.
class EventLog {
public:
    struct Entry {
        std::string name;
        Clock::time_point at;
        std::thread::id thread;
    };

    void Subscribe(StreamingPlayback& player)
    {
        player.Finished.AddHandler([this](const auto& sender) { Add("Finished", sender); });
        player.Started.AddHandler([this](const auto& sender) { Add("Started", sender); });
        player.PacketsDecoded.AddHandler(
            [this](const auto& sender) { Add("PacketsDecoded", sender); });
        player.BuffersDrained.AddHandler(
            [this](const auto& sender) { Add("BuffersDrained", sender); });
    }

    int Count(const std::string& name) const
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const Entry& e : entries)
            n += e.name == name;
        return n;
    }

    // Waits until name was raised at least count times.
    bool WaitFor(const std::string& name, int count = 1, Clock::duration timeout = 120s)
    {
        std::unique_lock lock(mutex);
        return Clock::WaitFor(changed, lock, timeout, [&] {
            int n = 0;
            for (const Entry& e : entries)
                n += e.name == name;
            return n >= count;
        });
    }

    std::vector<Entry> Entries() const
    {
        std::lock_guard lock(mutex);
        return entries;
    }

    // The first entry of that name (the test has waited for it).
    Entry First(const std::string& name) const
    {
        std::lock_guard lock(mutex);
        for (const Entry& e : entries)
            if (e.name == name)
                return e;
        return {};
    }

    bool senderWasAlwaysThePlayer = true;

private:
    void Add(const char* name, const std::shared_ptr<StreamingPlayback>& sender)
    {
        {
            std::lock_guard lock(mutex);
            if (!sender)
                senderWasAlwaysThePlayer = false;
            entries.push_back({ name, Clock::now(), std::this_thread::get_id() });
        }
        changed.notify_all();
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries; // guarded by mutex
};

// Checks pred until it holds or the clock time-out passes. For state the player keeps in atomics
// that nothing signals.
inline bool Eventually(const std::function<bool()>& pred, Clock::duration timeout = 120s)
{
    auto deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

inline void FeedInChunks(StreamingPlayback& player, const Bytes& bytes, std::size_t chunk = 16384,
    std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, bytes.size());
    for (std::size_t at = from; at < to; at += chunk)
        player.FeedBytes(bytes.data() + at, int(std::min(chunk, to - at)), false);
}

// A tone encoded by lame with the given options, at the WAV's rate and channels.
inline path MakeMp3(const fixtures::TemporaryFolder& folder, const std::string& name, int rate,
    int channels, double seconds, const std::string& lameOptions)
{
    path wav = folder / (name + ".wav");
    path mp3 = folder / (name + ".mp3");
    audiotest::WriteToneWav(wav, rate, channels, seconds);
    audiotest::Run(
        "lame --quiet " + lameOptions + " '" + wav.string() + "' '" + mp3.string() + "'");
    return mp3;
}

// 320 kbit/s at 32 kHz: every frame is 1,440 bytes, so 45 of them fill a buffer before 48 do.
inline path MakeWideFrameMp3(const fixtures::TemporaryFolder& folder, double seconds = 3.0)
{
    return MakeMp3(folder, "wide", 32000, 2, seconds, "--cbr -b 320");
}
constexpr std::uint32_t WideFrameBytes = 1440;

// 16 kbit/s at 8 kHz mono: 144-byte frames of 72 ms from the first byte on (the frames are too
// small for an info frame), cheap enough to fill every buffer of a player many times over.
inline path MakeNarrowFrameMp3(const fixtures::TemporaryFolder& folder, double seconds)
{
    return MakeMp3(folder, "narrow", 8000, 1, seconds, "--cbr -b 16");
}
constexpr std::size_t NarrowFrameBytes = 144;

} // namespace playertest
