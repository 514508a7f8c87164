#pragma once

#include "core/NavItem.h"
#include "core/NavItemList.h"
#include "core/RequestScheme.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class StreamingPlayback;

// A shared reference that any thread may read or replace at once.
template <typename T> using SharedSlot = std::atomic<std::shared_ptr<T>>;

// Room the audio cache must have before a download starts.
inline constexpr std::int32_t CacheReserveBytes = 20'000'000;

// The values of AppModel::playState. Stored as a number, which tests and the progress ticker
// read.
namespace PlayState {
inline constexpr std::int32_t Stopped = 0;
inline constexpr std::int32_t Playing = 1;
inline constexpr std::int32_t Paused = 2;
} // namespace PlayState

// What the subjects share: the play queue and its position, the account, the cache bounds, the
// two player slots and the play state. Everything else belongs to one subject. Each field says
// which thread owns it or what guards it; the atomics any thread may read.
struct AppModel {
    // The selected server profile as every request uses it: serverAddress, userName and
    // encodedPassword. Written at launch and when the settings form closes; a worker takes one
    // copy at its start and uses only that, so a settings change mid-fetch never mixes two
    // servers. Any thread.
    ServerAccount Account() const;
    void SetAccount(ServerAccount account);

    // The play queue. Never replaced, so every thread locks the same list: its monitor guards
    // its entries (see NavItemList for the calls that take it themselves).
    const std::shared_ptr<NavItemList> queue = std::make_shared<NavItemList>();
    // Index of the current entry in the queue; -1 for none. Any thread.
    std::atomic<std::int32_t> currentIndex { -1 };
    // The entry shown as now playing, set together with currentIndex. Any thread.
    SharedSlot<NavItem> currentItem;
    // The most entries the adds append to the queue. Written on the main thread, read by the
    // row menu's add worker.
    std::atomic<std::int32_t> maxQueueLength { 100 };
    // 0 off, 1 repeat the current entry, 2 repeat the whole queue. Written on the main thread;
    // workers read it.
    std::atomic<std::int32_t> repeatMode { 0 };

    // Bound of the audio cache in units of 1,000,000,000 bytes; 0 means no fetching ahead.
    // Written on the main thread, read by the stream workers.
    std::atomic<std::int64_t> cacheLimitGb { 0 };
    // The room made in the cache before every download and cover fetch. Any thread.
    std::atomic<std::int32_t> cacheReserveBytes { CacheReserveBytes };
    // The queue rows mark the tracks in the audio cache. Main thread.
    bool markCachedTracks = true;

    // The player of the current track and the one that fetches the next entry ahead. Any thread
    // reads them: read a slot once into a local per step. Playback alone replaces them, under its
    // lock of the slots (PlaybackController::playerSlotsMutex).
    SharedSlot<StreamingPlayback> player;
    SharedSlot<StreamingPlayback> nextPlayer;
    // A PlayState value. Written by playback; the progress ticker reads it from its own thread.
    std::atomic<std::int32_t> playState { PlayState::Stopped };

private:
    mutable std::mutex accountMutex;
    ServerAccount account; // guarded by accountMutex
};
