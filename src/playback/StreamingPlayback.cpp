#include "playback/StreamingPlayback.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Failure.h"

#include <cassert>
#include <chrono>
#include <cstring>
#include <unordered_map>

using namespace platform;

namespace {

constexpr std::string_view ReleasedLine = "Player released its audio queue, buffers and parser";

// The output queue calls back with a token rather than the player: a completion can still be
// under way when the player's last reference goes, and then the token finds nothing. A callback
// that finds its player holds it for as long as it runs.
class CallbackRegistry {
public:
    static CallbackRegistry& Get()
    {
        // Never destroyed: completions may still run while the process exits.
        static CallbackRegistry& registry = *new CallbackRegistry;
        return registry;
    }

    std::uint64_t Add(std::weak_ptr<StreamingPlayback> player)
    {
        std::lock_guard lock(mutex);
        std::uint64_t token = nextToken++;
        players.emplace(token, std::move(player));
        return token;
    }

    void Remove(std::uint64_t token)
    {
        std::lock_guard lock(mutex);
        players.erase(token);
    }

    std::shared_ptr<StreamingPlayback> Find(std::uint64_t token)
    {
        std::lock_guard lock(mutex);
        auto it = players.find(token);
        return it == players.end() ? nullptr : it->second.lock();
    }

private:
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::weak_ptr<StreamingPlayback>> players; // guarded by mutex
    std::uint64_t nextToken = 1; // guarded by mutex; never reused
};

} // namespace

StreamingPlayback::Event::HandlerId StreamingPlayback::Event::AddHandler(Handler handler)
{
    std::lock_guard lock(mutex);
    auto list = handlers ? std::make_shared<List>(*handlers) : std::make_shared<List>();
    HandlerId id = nextId++;
    list->push_back({ id, std::move(handler) });
    handlers = std::move(list);
    return id;
}

void StreamingPlayback::Event::RemoveHandler(HandlerId id)
{
    std::lock_guard lock(mutex);
    if (!handlers)
        return;
    auto list = std::make_shared<List>();
    for (const Entry& entry : *handlers)
        if (entry.id != id)
            list->push_back(entry);
    handlers = std::move(list);
}

void StreamingPlayback::Event::Raise(const std::shared_ptr<StreamingPlayback>& sender) const
{
    std::shared_ptr<const List> snapshot;
    {
        std::lock_guard lock(mutex);
        snapshot = handlers;
    }
    if (!snapshot)
        return;
    for (const Entry& entry : *snapshot)
        entry.handler(sender);
}

StreamingPlayback::StreamingPlayback()
    : StreamingPlayback(false)
{
}

StreamingPlayback::StreamingPlayback(bool noParser)
{
    if (noParser) {
        feedEnded = true;
        return;
    }
    AudioStatus status = AudioFileStreamOpen(this, &StreamingPlayback::OnPropertyFound,
        &StreamingPlayback::OnPacketDecoded, AudioFileMP3Type, &fileStream);
    if (status != AudioStatusOk)
        throw Failure(FailureKind::General, "the MP3 stream parser could not be opened");
}

StreamingPlayback::~StreamingPlayback()
{
    if (callbackToken)
        CallbackRegistry::Get().Remove(callbackToken);
}

void StreamingPlayback::FeedBytes(const std::uint8_t* data, int count, bool discontinuity)
{
    if (!fileStream || !data || count <= 0)
        return;
    {
        std::lock_guard lock(bufferMutex);
        // Once shut down the release may already have closed the parser.
        if (disposed)
            return;
        ++feedersRunning;
    }
    struct Leave {
        StreamingPlayback& player;
        ~Leave()
        {
            {
                std::lock_guard lock(player.bufferMutex);
                --player.feedersRunning;
            }
            player.bufferFreed.notify_all();
        }
    } leave { *this };
    AudioFileStreamParseBytes(fileStream, std::uint32_t(count), data,
        discontinuity ? AudioFileStreamParseFlagDiscontinuity : 0);
}

void StreamingPlayback::MarkEndOfData()
{
    PendingEvent raise = PendingEvent::Nothing;
    {
        std::lock_guard lock(bufferMutex);
        stopping = true;
        if (disposed)
            return;
        // The tail of the track: it rarely fills a whole buffer.
        if (buffersReady && packetsFilled > 0 && !inUse[std::size_t(fillBufferIndex)]) {
            raise = EnqueueBufferLocked();
            fillBufferIndex = (fillBufferIndex + 1) % BufferCount;
            bytesFilled = 0;
            packetsFilled = 0;
        }
    }
    RaiseAfterUnlock(raise);
    if (holdPaused)
        return;
    auto self = shared_from_this();
    try {
        // Lets the owner restart a queue it paused when the data ran out.
        PacketsDecoded.Raise(self);
    } catch (...) {
        // A failing handler must not keep the track from ending below.
        DroppedFailure("the end of data's decoded packets");
    }
    // Nothing left to complete, so no completion would end the track.
    if (buffersEnqueued <= 0) {
        try {
            EndOfTrack();
        } catch (...) {
            // Called from the stream worker's end of data, which has no one to report to.
            DroppedFailure("the end of data's end of track");
        }
    }
}

void StreamingPlayback::Pause()
{
    std::lock_guard lock(bufferMutex);
    AudioQueueRef queue = outputQueue;
    if (!queue)
        return;
    AudioQueuePause(queue);
    paused = true;
}

void StreamingPlayback::Resume()
{
    std::lock_guard lock(bufferMutex);
    AudioQueueRef queue = outputQueue;
    if (!queue)
        return;
    AudioQueueStart(queue);
    paused = false;
}

void StreamingPlayback::PauseOutputQueue()
{
    std::lock_guard lock(bufferMutex);
    if (AudioQueueRef queue = outputQueue)
        AudioQueuePause(queue);
}

void StreamingPlayback::StartOutputQueue()
{
    std::lock_guard lock(bufferMutex);
    if (AudioQueueRef queue = outputQueue)
        AudioQueueStart(queue);
}

void StreamingPlayback::StartQueueIfNeeded()
{
    PendingEvent raise;
    {
        std::lock_guard lock(bufferMutex);
        raise = StartQueueIfNeededLocked();
    }
    RaiseAfterUnlock(raise);
}

StreamingPlayback::PendingEvent StreamingPlayback::StartQueueIfNeededLocked()
{
    AudioQueueRef queue = outputQueue;
    if (holdPaused) {
        if (queue)
            AudioQueuePause(queue);
        return PendingEvent::Nothing;
    }
    if (started || cleanedUp || disposed || endReached)
        return PendingEvent::Nothing;
    if (!queue) {
        // Bytes still to come may yet make the queue, and queueing them starts it.
        if (!feedEnded)
            return PendingEvent::Nothing;
        endReached = true;
        return PendingEvent::Finished;
    }
    if (AudioQueueStart(queue) != AudioStatusOk)
        return PendingEvent::Nothing;
    started = true;
    paused = false;
    return PendingEvent::Started;
}

void StreamingPlayback::MarkSourceAnswered()
{
    std::function<void()> action;
    {
        std::lock_guard lock(answerMutex);
        if (sourceAnswered)
            return;
        sourceAnswered = true;
        action = std::move(onSourceAnswered);
    }
    if (action && !disposed)
        action();
}

void StreamingPlayback::WhenSourceAnswered(std::function<void()> action)
{
    {
        std::lock_guard lock(answerMutex);
        if (!sourceAnswered) {
            onSourceAnswered = std::move(action);
            return;
        }
    }
    if (!disposed)
        action();
}

void StreamingPlayback::EndFeed()
{
    MarkSourceAnswered();
    PendingEvent raise = PendingEvent::Nothing;
    {
        std::lock_guard lock(bufferMutex);
        feedEnded = true;
        if (!outputQueue)
            raise = StartQueueIfNeededLocked();
    }
    RaiseAfterUnlock(raise);
}

void StreamingPlayback::RaiseAfterUnlock(PendingEvent what)
{
    if (what == PendingEvent::Nothing)
        return;
    try {
        auto self = shared_from_this();
        if (what == PendingEvent::Started)
            Started.Raise(self);
        else
            Finished.Raise(self);
    } catch (...) {
        // A handler's failure is its own; the player's state is already settled.
        DroppedFailure("a player event's handler");
    }
}

void StreamingPlayback::Shutdown() { Shutdown(true); }

void StreamingPlayback::Shutdown(bool disposing)
{
    if (!disposing || disposed.exchange(true))
        return;
    shutdownSignal->Cancel();
    MarkSourceAnswered();
    {
        std::lock_guard lock(bufferMutex);
        // Under the lock, so a queue being made on the feeding thread cannot reset them after.
        started = false;
        endReached = true;
        stopping = true;
        if (AudioQueueRef queue = outputQueue) {
            // Muted once, before anything can reach the sink: nothing sets the volume again.
            AudioQueueSetParameter(queue, AudioQueueParamVolume, ShutdownVolume);
            // Started, muted, so the stop hands back every queued buffer.
            if (paused)
                AudioQueueStart(queue);
            if (buffersReady && packetsFilled > 0 && !inUse[std::size_t(fillBufferIndex)])
                EnqueueBufferLocked();
            AudioQueueStop(queue);
        }
    }
    // Wakes a feeder waiting for a free buffer.
    bufferFreed.notify_all();

    auto self = shared_from_this();
    auto worker = BackgroundWorker::Create();
    worker->AddDoWork([self](BackgroundWorker&, BackgroundWorker::DoWorkEventArgs&) {
        AutoreleasePool pool;
        self->ReleaseQueueResources();
    });
    worker->RunWorkerAsync();
}

void StreamingPlayback::ReleaseQueueResources()
{
    ReleasedResources resources;
    {
        std::unique_lock lock(bufferMutex);
        // The parser must not be closed under a feeder, nor the buffers freed while it copies.
        bufferFreed.wait(lock, [&] { return feedersRunning == 0; });
        resources.queue = outputQueue.exchange(nullptr);
        resources.parser = fileStream;
        if (buffersReady)
            resources.buffers = buffers;
        buffersReady = false;
        inUse.fill(false);
        // Completions that come after this find no buffers and count nothing, so the count
        // would otherwise keep whatever the discarded buffers left in it.
        buffersEnqueued = 0;
    }
    if (resources.queue) {
        AudioQueueFlush(resources.queue);
        for (AudioQueueBufferRef buffer : resources.buffers)
            if (buffer)
                AudioQueueFreeBuffer(resources.queue, buffer);
    }
    if (resources.parser)
        AudioFileStreamClose(resources.parser);
    if (resources.queue)
        AudioQueueDispose(resources.queue);
    // The line first: whoever sees cleanedUp may count on the console having it.
    ConsoleLine(ReleasedLine);
    cleanedUp = true;
}

std::string StreamingPlayback::StatusText() const
{
    std::lock_guard lock(statusMutex);
    return statusText;
}

void StreamingPlayback::SetStatusText(std::string text)
{
    std::lock_guard lock(statusMutex);
    statusText = std::move(text);
}

std::string StreamingPlayback::ServerError() const
{
    std::lock_guard lock(statusMutex);
    return serverError;
}

void StreamingPlayback::SetServerError(std::string text)
{
    std::lock_guard lock(statusMutex);
    serverError = std::move(text);
}

StreamingPlayback::FillPosition StreamingPlayback::Fill() const
{
    std::lock_guard lock(bufferMutex);
    return { fillBufferIndex, bytesFilled, packetsFilled };
}

void StreamingPlayback::OnPropertyFound(void* client, AudioFileStreamID, AudioPropertyId property)
{
    if (property != AudioFileStreamPropertyReadyToProducePackets)
        return;
    try {
        static_cast<StreamingPlayback*>(client)->ReadyToProducePackets();
    } catch (...) {
        // Nothing may unwind through the parser's C callback; without a queue no sound follows.
        DroppedFailure("the parser's stream properties");
    }
}

void StreamingPlayback::ReadyToProducePackets()
{
    std::lock_guard lock(bufferMutex);
    // A queue made now would escape the release that Shutdown already started.
    if (disposed)
        return;
    bytesFilled = 0;
    fillBufferIndex = 0;
    packetsFilled = 0;
    started = false;
    endReached = false;

    AudioStreamBasicDescription format;
    std::uint32_t size = sizeof format;
    if (AudioFileStreamGetProperty(fileStream, AudioFileStreamPropertyDataFormat, &size, &format)
        != AudioStatusOk)
        return;
    assert(!weak_from_this().expired() && "a player must be owned by a std::shared_ptr");
    if (!callbackToken)
        callbackToken = CallbackRegistry::Get().Add(weak_from_this());
    AudioQueueRef queue = nullptr;
    void* token = reinterpret_cast<void*>(static_cast<std::uintptr_t>(callbackToken));
    if (AudioQueueNewOutput(&format, &StreamingPlayback::OnOutputCompleted, token, &queue)
        != AudioStatusOk)
        return;
    outputQueue = queue;
    AudioQueueSetParameter(queue, AudioQueueParamVolume, PlayingVolume);
    inUse.fill(false);
    for (AudioQueueBufferRef& buffer : buffers)
        if (AudioQueueAllocateBuffer(queue, BufferBytes, &buffer) != AudioStatusOk)
            return;
    buffersReady = true;

    std::uint32_t cookieSize = 0;
    bool writable = false;
    if (AudioFileStreamGetPropertyInfo(
            fileStream, AudioFileStreamPropertyMagicCookieData, &cookieSize, &writable)
            != AudioStatusOk
        || cookieSize == 0)
        return;
    std::vector<std::uint8_t> cookie(cookieSize);
    if (AudioFileStreamGetProperty(
            fileStream, AudioFileStreamPropertyMagicCookieData, &cookieSize, cookie.data())
        == AudioStatusOk)
        AudioQueueSetProperty(queue, AudioQueuePropertyMagicCookie, cookie.data(), cookieSize);
}

void StreamingPlayback::OnPacketDecoded(void* client, std::uint32_t, std::uint32_t packetCount,
    const void* data, const AudioStreamPacketDescription* descriptions)
{
    try {
        static_cast<StreamingPlayback*>(client)->HandlePackets(
            static_cast<const std::uint8_t*>(data), packetCount, descriptions);
    } catch (...) {
        // Nothing may unwind through the parser's C callback; these packets are lost.
        DroppedFailure("the parser's packets");
    }
}

void StreamingPlayback::HandlePackets(const std::uint8_t* data, std::uint32_t packetCount,
    const AudioStreamPacketDescription* descriptions)
{
    PendingEvent raise = PendingEvent::Nothing;
    bool handled = false;
    {
        std::unique_lock lock(bufferMutex);
        for (std::uint32_t i = 0;; ++i) {
            if (disposed || !buffersReady)
                break;
            if (i == packetCount) {
                handled = true;
                break;
            }
            const AudioStreamPacketDescription& packet = descriptions[i];
            if (packet.dataByteSize > BufferBytes)
                continue;
            if (packet.dataByteSize > BufferBytes - std::uint32_t(bytesFilled)) {
                if (PendingEvent r = EnqueueBufferLocked(); r != PendingEvent::Nothing)
                    raise = r;
                WaitForFreeBufferLocked(lock);
                if (disposed || !buffersReady)
                    break;
            }
            auto* audio
                = static_cast<std::uint8_t*>(buffers[std::size_t(fillBufferIndex)]->audioData);
            std::memcpy(audio + bytesFilled, data + packet.startOffset, packet.dataByteSize);
            packetDescriptions[std::size_t(packetsFilled)]
                = { std::int64_t(bytesFilled), packet.variableFramesInPacket, packet.dataByteSize };
            bytesFilled += int(packet.dataByteSize);
            packetsFilled += 1;
            if (packetsFilled == PacketDescriptionCount) {
                if (PendingEvent r = EnqueueBufferLocked(); r != PendingEvent::Nothing)
                    raise = r;
                WaitForFreeBufferLocked(lock);
            }
        }
    }
    RaiseAfterUnlock(raise);
    if (handled && !holdPaused)
        PacketsDecoded.Raise(shared_from_this());
}

StreamingPlayback::PendingEvent StreamingPlayback::EnqueueBufferLocked()
{
    AudioQueueRef queue = outputQueue;
    if (!queue || !buffersReady)
        return PendingEvent::Nothing;
    AudioQueueBufferRef buffer = buffers[std::size_t(fillBufferIndex)];
    inUse[std::size_t(fillBufferIndex)] = true;
    buffer->audioDataByteSize = std::uint32_t(bytesFilled);
    buffersEnqueued += 1;
    AudioQueueEnqueueBuffer(queue, buffer, std::uint32_t(packetsFilled), packetDescriptions.data());
    return StartQueueIfNeededLocked();
}

void StreamingPlayback::WaitForFreeBufferLocked(std::unique_lock<std::mutex>& lock)
{
    if (!outputQueue)
        return;
    fillBufferIndex = (fillBufferIndex + 1) % BufferCount;
    bytesFilled = 0;
    packetsFilled = 0;
    bufferFreed.wait(
        lock, [&] { return disposed || !buffersReady || !inUse[std::size_t(fillBufferIndex)]; });
}

void StreamingPlayback::OnOutputCompleted(void* token, AudioQueueRef, AudioQueueBufferRef buffer)
{
    auto self = CallbackRegistry::Get().Find(reinterpret_cast<std::uintptr_t>(token));
    if (!self)
        return;
    try {
        self->BufferCompleted(buffer);
    } catch (...) {
        // Nothing may unwind into the output thread, which serves every other queue too.
        DroppedFailure("the output queue's completion");
    }
}

void StreamingPlayback::BufferCompleted(AudioQueueBufferRef buffer)
{
    {
        std::lock_guard lock(bufferMutex);
        // After the release the handles are stale; the buffer is only compared, never read.
        if (!buffersReady)
            return;
        std::size_t index = 0;
        while (index < buffers.size() && buffers[index] != buffer)
            ++index;
        if (index == buffers.size())
            return;
        inUse[index] = false;
    }
    bufferFreed.notify_all();
    int left = buffersEnqueued.fetch_sub(1) - 1;
    if (!stopping) {
        if (left <= 0 && !disposed)
            BuffersDrained.Raise(shared_from_this());
        return;
    }
    if (left <= 0)
        EndOfTrack();
}

void StreamingPlayback::EndOfTrack()
{
    // The last completion and MarkEndOfData may both get here; only the first goes on.
    bool expected = false;
    if (!endReached.compare_exchange_strong(expected, true))
        return;
    Clock::Sleep(std::chrono::milliseconds(EndDelayMs));
    Shutdown();
    Finished.Raise(shared_from_this());
}
