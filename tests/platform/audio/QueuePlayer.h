#pragma once

// A small feeder for queue tests: it plays a parsed stream through one output queue with a ring
// of buffers, refilling each buffer from its completion callback, the way a player does.

#include "AudioTestSupport.h"

#include "platform/audio/AudioQueue.h"
#include "platform/foundation/Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace audiotest {

using namespace std::chrono_literals;

class QueuePlayer {
public:
    // loop: start over at the first packet after the last (for long runs).
    QueuePlayer(
        const ParsedStream& stream, int bufferCount, int packetsPerBuffer, bool loop = false)
        : stream(stream)
        , packetsPerBuffer(packetsPerBuffer)
        , loop(loop)
        , token(Live().Add(this))
    {
        EXPECT_EQ(platform::AudioQueueNewOutput(&stream.format, &QueuePlayer::Completed,
                      reinterpret_cast<void*>(token), &queue),
            0);
        for (int i = 0; i < bufferCount; ++i) {
            platform::AudioQueueBufferRef b = nullptr;
            EXPECT_EQ(platform::AudioQueueAllocateBuffer(queue, 65536, &b), 0);
            b->userData = reinterpret_cast<void*>(std::intptr_t(i));
            buffers.push_back(b);
        }
        // Room for every record up front: the callback must not allocate.
        completions.reserve(100000);
    }

    // A dispose returns while a callback may still run, or be on its way in: once the player is
    // out of the live list none can reach it, and the one already in is waited for.
    ~QueuePlayer()
    {
        if (queue)
            platform::AudioQueueDispose(queue);
        Live().Remove(token);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 0; });
    }

    // Whether each completed buffer is filled and queued again; callbacks read it as they run.
    void SetRefill(bool on)
    {
        std::lock_guard lock(mutex);
        refill = on;
    }

    // Fills buffer i with the next packets and enqueues it; false when the stream is used up.
    bool FillAndEnqueue(int i)
    {
        platform::AudioQueueBufferRef b = buffers[std::size_t(i)];
        auto* data = static_cast<std::uint8_t*>(b->audioData);
        std::uint32_t used = 0;
        std::uint32_t count = 0;
        std::lock_guard lock(mutex);
        while (count < std::uint32_t(packetsPerBuffer)) {
            if (next == stream.packets.size()) {
                if (!loop)
                    break;
                next = 0;
            }
            const Bytes& p = stream.packets[next];
            if (used + p.size() > b->audioDataBytesCapacity)
                break;
            std::copy(p.begin(), p.end(), data + used);
            descriptions[count] = { std::int64_t(used), 0, std::uint32_t(p.size()) };
            used += std::uint32_t(p.size());
            ++count;
            ++next;
        }
        if (count == 0)
            return false;
        b->audioDataByteSize = used;
        ++outstanding;
        EXPECT_EQ(platform::AudioQueueEnqueueBuffer(queue, b, count, descriptions), 0);
        return true;
    }

    void EnqueueAll()
    {
        for (int i = 0; i < int(buffers.size()); ++i)
            FillAndEnqueue(i);
    }

    // Waits (platform time) until pred holds under the player's lock.
    bool WaitUntil(const std::function<bool()>& pred, platform::Clock::duration timeout = 60s)
    {
        std::unique_lock lock(mutex);
        return platform::Clock::WaitFor(changed, lock, timeout, pred);
    }

    bool WaitForCompletions(std::size_t count, platform::Clock::duration timeout = 60s)
    {
        return WaitUntil([&] { return completions.size() >= count; }, timeout);
    }

    bool WaitUntilDrained(platform::Clock::duration timeout = 120s)
    {
        return WaitUntil([&] { return outstanding == 0; }, timeout);
    }

    std::size_t CompletionCount()
    {
        std::lock_guard lock(mutex);
        return completions.size();
    }

    struct Completion {
        int buffer;
        std::thread::id thread;
        int depth; // callbacks of this player running at once, this one included
    };

    const ParsedStream& stream;
    const int packetsPerBuffer;
    const bool loop;
    platform::AudioQueueRef queue = nullptr;
    std::vector<platform::AudioQueueBufferRef> buffers;
    platform::AudioStreamPacketDescription descriptions[512];

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex:
    std::vector<Completion> completions;
    std::size_t next = 0;
    int outstanding = 0; // enqueued, not completed
    bool refill = true; // through SetRefill
    int running = 0; // callbacks of this player under way

    // Runs inside the callback, before the refill, without the lock; returns whether to refill.
    // Set before the first buffer is queued: the queue's thread reads it without a lock.
    std::function<bool(int buffer)> onCompleted;

private:
    // The players alive, by a token their queues' callbacks get in place of the player. Finding
    // a player counts its callback as running in the same step, so a player that left the list
    // and then sees none running is free of its queue.
    class LivePlayers {
    public:
        std::uintptr_t Add(QueuePlayer* player)
        {
            std::lock_guard lock(mutex);
            players[++last] = player;
            return last;
        }
        void Remove(std::uintptr_t token)
        {
            std::lock_guard lock(mutex);
            players.erase(token);
        }
        // The player with its callback counted as running, or null when it is gone.
        QueuePlayer* Enter(std::uintptr_t token, int& depth)
        {
            std::lock_guard lock(mutex);
            auto it = players.find(token);
            if (it == players.end())
                return nullptr;
            std::lock_guard playerLock(it->second->mutex);
            depth = ++it->second->running;
            return it->second;
        }

    private:
        std::mutex mutex; // taken before a player's own
        std::map<std::uintptr_t, QueuePlayer*> players;
        std::uintptr_t last = 0; // tokens are never reused
    };
    // Never destroyed: a queue's thread may still look a token up at exit.
    static LivePlayers& Live()
    {
        static LivePlayers* live = new LivePlayers();
        return *live;
    }

    static void Completed(void* token, platform::AudioQueueRef, platform::AudioQueueBufferRef b)
    {
        int depth = 0;
        if (QueuePlayer* player = Live().Enter(reinterpret_cast<std::uintptr_t>(token), depth))
            player->OnCompleted(int(reinterpret_cast<std::intptr_t>(b->userData)), depth);
    }

    void OnCompleted(int i, int depth)
    {
        bool again = onCompleted ? onCompleted(i) : true;
        bool refillNow = false;
        {
            std::lock_guard lock(mutex);
            completions.push_back({ i, std::this_thread::get_id(), depth });
            refillNow = refill && again;
        }
        if (refillNow)
            FillAndEnqueue(i); // counts itself as outstanding
        // The last touch of the player, under its lock: a waiter may free it once this ends.
        std::lock_guard lock(mutex);
        --outstanding;
        --running;
        changed.notify_all();
    }

    const std::uintptr_t token;
};

} // namespace audiotest
