#pragma once

#include "platform/audio/AudioFileStream.h"
#include "platform/audio/AudioQueue.h"
#include "platform/foundation/CancellationSignal.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct NavItem;

// The text of a buffer label before any data of its track has arrived.
inline constexpr std::string_view BufferPlaceholder = "--";

// Plays one MP3 track from bytes its owner feeds it in chunks: the bytes go through the stream
// parser into a ring of output-queue buffers, and the output queue plays them.
//
// A player is always owned by a std::shared_ptr (std::make_shared): its queue callbacks, its
// events and its release worker hold it by that. Nothing is released when it is dropped: the
// owner calls Shutdown, which stops the output and frees the platform resources on a worker of
// their own; the object itself only frees memory when the last reference goes.
//
// Threads: one thread at a time feeds it (FeedBytes, MarkEndOfData); Pause, Resume,
// StartQueueIfNeeded, Shutdown and the output-queue helpers may be called from any thread. No
// event is raised while the player holds a lock, so handlers may post to the main thread and wait
// while the main thread calls into the player.
class StreamingPlayback : public std::enable_shared_from_this<StreamingPlayback> {
public:
    static constexpr int BufferCount = 128;
    static constexpr std::uint32_t BufferBytes = 65536;
    static constexpr int PacketDescriptionCount = 48;
    static constexpr int EndDelayMs = 2000;
    static constexpr float PlayingVolume = 1.0f;
    static constexpr float ShutdownVolume = 0.0f;

    // Every event's handlers get the player that raised it.
    using Handler = std::function<void(const std::shared_ptr<StreamingPlayback>& sender)>;

    // A list of handlers. Adding and removing take the event's own lock; raising calls a snapshot
    // of the list taken under it, outside it, so a handler may subscribe or unsubscribe and raising
    // allocates nothing.
    class Event {
    public:
        using HandlerId = std::uint64_t;

        Event() = default;
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        HandlerId AddHandler(Handler handler);
        void RemoveHandler(HandlerId id);
        // Calls every handler with sender, in the order they were added. A handler's failure
        // comes out of here and the handlers after it are not called.
        void Raise(const std::shared_ptr<StreamingPlayback>& sender) const;

    private:
        struct Entry {
            HandlerId id;
            Handler handler;
        };
        using List = std::vector<Entry>;

        mutable std::mutex mutex;
        std::shared_ptr<const List> handlers; // replaced, never changed, under mutex
        HandlerId nextId = 1; // guarded by mutex
    };

    // Opens the MP3 stream parser; a failure to open it is a Failure of the constructor.
    StreamingPlayback();
    // With noParser, a placeholder that never plays: feeding, pausing and resuming do nothing, its
    // feed has ended from the start and StartQueueIfNeeded raises Finished.
    explicit StreamingPlayback(bool noParser);
    virtual ~StreamingPlayback();
    StreamingPlayback(const StreamingPlayback&) = delete;
    StreamingPlayback& operator=(const StreamingPlayback&) = delete;

    // Parses count bytes of data on the calling thread; the packets go into the ring, and the call
    // blocks while every buffer of the ring is queued, until one has played or the player is shut
    // down. Nothing happens without a parser or once the player is shut down.
    void FeedBytes(const std::uint8_t* data, int count, bool discontinuity);

    // No more data will come. Queues the partly filled buffer when it holds packets; unless the
    // player is held, raises PacketsDecoded, and when nothing is queued any more runs the end of
    // the track on the calling thread (the end delay, Shutdown, Finished). Call it on the feeding
    // thread after the last FeedBytes.
    void MarkEndOfData();

    // Pauses, or starts again, the output queue on the user's behalf (sets or clears paused).
    void Pause();
    void Resume();

    // Starts the output queue unless the player is held, already started, ended or shut down;
    // raises Started on a successful start. Without an output queue it raises Finished once the
    // feed has ended (EndFeed), and otherwise nothing: the first buffer queued starts the queue. A
    // held player's queue is paused instead.
    void StartQueueIfNeeded();

    // No more bytes will come, whether or not the track was complete. A player that is not held
    // and never got an output queue has nothing to play: it raises Finished, once. Call it on the
    // feeding thread when the feeding ends.
    void EndFeed();

    // The track's source answered: the server took its request (or the feed comes from the
    // cache, or ended without an answer). Whoever starts the track fetches the rest (the cover)
    // after this, so nothing competes with the track's first bytes. EndFeed and Shutdown mark it
    // too. Safe from any thread.
    void MarkSourceAnswered();
    // Runs action once the source has answered: at once when it has, else on the thread that
    // marks it. Never once the player is shut down. One action per player; it must not block.
    void WhenSourceAnswered(std::function<void()> action);

    // Set at shutdown. The transfer that feeds the player watches it, so a player let go frees
    // its connection at once instead of holding it until the read time-out.
    std::shared_ptr<const platform::CancellationSignal> ShutdownSignal() const
    {
        return shutdownSignal;
    }

    // The output queue alone, without touching paused (underruns and interruptions). Nothing
    // happens before the queue exists or after the release freed it.
    void PauseOutputQueue();
    void StartOutputQueue();

    // Shutdown(true). Idempotent.
    virtual void Shutdown();
    // With disposing, once: mutes and stops the output, wakes a blocked feeder and starts the
    // release worker, which frees the buffers, the parser and the queue once no FeedBytes call
    // runs any more, then sets cleanedUp. Without disposing it does nothing.
    virtual void Shutdown(bool disposing);

    // The text of this player's buffer label. Safe from any thread.
    std::string StatusText() const;
    void SetStatusText(std::string text);

    // Where the ring is being filled, read under the buffer lock (for displays and tests).
    struct FillPosition {
        int fillBufferIndex = 0;
        int bytesFilled = 0;
        int packetsFilled = 0;
    };
    FillPosition Fill() const;

    // Fields other parts of the program read. Each says which lock guards it or which thread
    // writes it; the atomics may be read from any thread.

    // Written at construction and by nothing else until the release worker closes it.
    platform::AudioFileStreamID fileStream = nullptr;
    // Set on the feeding thread when the stream's format is known; null before, and again once
    // the release freed the queue. Written under the buffer lock.
    std::atomic<platform::AudioQueueRef> outputQueue { nullptr };
    // The entry this player plays; set by its owner before the player is handed to other
    // threads, then only read. Null in a placeholder.
    std::shared_ptr<NavItem> item;

    // Each event's handler list is guarded by the event's own lock.
    Event Finished;
    Event Started;
    Event PacketsDecoded;
    Event BuffersDrained;

    // Written by the player under the buffer lock:
    std::atomic<bool> started { false };
    std::atomic<bool> stopping { false }; // set through MarkEndOfData and by Shutdown
    std::atomic<bool> paused { false };
    std::atomic<bool> feedEnded { false }; // set through EndFeed; from the start in a placeholder
    // Set under the buffer lock, or claimed without it by the one end of the track that goes on.
    std::atomic<bool> endReached { false };
    // Counted up under the buffer lock as buffers are queued, down without it as they complete on
    // the queue's thread; reset by the release.
    std::atomic<int> buffersEnqueued { 0 };
    // Set once, by the first Shutdown, before it takes the buffer lock.
    std::atomic<bool> disposed { false };
    // Set by the release worker once everything is freed.
    std::atomic<bool> cleanedUp { false };

    // Kept by the owner for its displays and its choice of what plays; the player itself only
    // reads holdPaused. Written by the owner from whichever thread makes, takes over, shows or
    // stops the player.
    std::atomic<bool> holdPaused { false };
    std::atomic<int> positionSeconds { 0 };
    std::atomic<int> durationSeconds { 0 };
    std::atomic<float> progress { 0.0f };
    // Set by the stream worker once the whole track is in the cache (or came from it).
    std::atomic<bool> fullyCached { false };
    // Its track could not be fetched (nothing, or too little for a track, arrived). Set by the
    // stream worker before the controller hears of the end of the player.
    std::atomic<bool> fetchFailed { false };
    // The server's own error text when it answered the stream request with an error reply in
    // place of the track; empty otherwise. Set by the stream worker before fetchFailed. Any
    // thread.
    std::string ServerError() const;
    void SetServerError(std::string text);
    // The owner let this player go: stopped it, moved the shown entry away from it or put another
    // player in its slot, or already moved on at its end. A Finished it raises after that is not
    // the end of the current entry. Written and read by the owner under its slot lock.
    std::atomic<bool> dismissed { false };

private:
    struct ReleasedResources {
        platform::AudioQueueRef queue = nullptr;
        platform::AudioFileStreamID parser = nullptr;
        std::array<platform::AudioQueueBufferRef, BufferCount> buffers {};
    };

    enum class PendingEvent { Nothing, Started, Finished };

    static void OnPropertyFound(
        void* client, platform::AudioFileStreamID stream, platform::AudioPropertyId property);
    static void OnPacketDecoded(void* client, std::uint32_t byteCount, std::uint32_t packetCount,
        const void* data, const platform::AudioStreamPacketDescription* descriptions);
    static void OnOutputCompleted(
        void* token, platform::AudioQueueRef queue, platform::AudioQueueBufferRef buffer);

    void ReadyToProducePackets();
    void HandlePackets(const std::uint8_t* data, std::uint32_t packetCount,
        const platform::AudioStreamPacketDescription* descriptions);
    void BufferCompleted(platform::AudioQueueBufferRef buffer);
    void EndOfTrack();
    PendingEvent EnqueueBufferLocked();
    void WaitForFreeBufferLocked(std::unique_lock<std::mutex>& lock);
    PendingEvent StartQueueIfNeededLocked();
    void RaiseAfterUnlock(PendingEvent what);
    void ReleaseQueueResources();

    // The buffer lock. It is held while calling the output queue, so it is taken before the
    // queue's own lock and inside playerSlotsMutex (the lock order beside playerSlotsMutex in
    // playback/PlaybackController.h), and it is never held while an event is raised.
    mutable std::mutex bufferMutex;
    // A buffer completed, the player was shut down, or a feeder left.
    std::condition_variable bufferFreed;

    // Guarded by bufferMutex: the ring of buffers, its flags and the fill state.
    std::array<platform::AudioQueueBufferRef, BufferCount> buffers {};
    std::array<bool, BufferCount> inUse {};
    bool buffersReady = false; // all BufferCount buffers allocated and not yet released
    std::array<platform::AudioStreamPacketDescription, PacketDescriptionCount>
        packetDescriptions {}; // described packets of the fill buffer
    int bytesFilled = 0;
    int fillBufferIndex = 0;
    int packetsFilled = 0;
    int feedersRunning = 0; // FeedBytes calls in progress

    const std::shared_ptr<platform::CancellationSignal> shutdownSignal
        = std::make_shared<platform::CancellationSignal>();

    std::mutex answerMutex;
    bool sourceAnswered = false; // guarded by answerMutex
    std::function<void()> onSourceAnswered; // guarded by answerMutex

    mutable std::mutex statusMutex;
    std::string statusText { BufferPlaceholder }; // guarded by statusMutex
    std::string serverError; // guarded by statusMutex

    // Names this player to its queue's callbacks, which may outlive it by a moment. Set once on
    // the feeding thread under the buffer lock; read again only by the destructor.
    std::uint64_t callbackToken = 0;
};
