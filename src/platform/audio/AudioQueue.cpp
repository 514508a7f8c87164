#include "platform/audio/AudioQueue.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioRuntime.h"
#include "platform/audio/DecodedRing.h"
#include "platform/foundation/RunLoop.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

    // Buffer pages a freed buffer gave back, for the buffers of the next queue: a person plays
    // track after track, and fresh pages would cost every track a page fault per page, and the
    // unmapping a flush of every core's address translations. Kept up to the buffers of two
    // players (the one playing and the one fetched ahead); beyond that they are unmapped.
    class BufferPages {
    public:
        static BufferPages& Get()
        {
            // Never destroyed: a queue may free its buffers while the process exits.
            static BufferPages& pages = *new BufferPages;
            return pages;
        }

        // Fresh pages are mapped straight from the kernel and untouched until first written.
        void* Take(std::size_t bytes)
        {
            {
                std::lock_guard lock(mutex);
                for (std::size_t i = kept.size(); i-- > 0;) {
                    if (kept[i].bytes != bytes)
                        continue;
                    void* base = kept[i].base;
                    kept[i] = kept.back();
                    kept.pop_back();
                    keptBytes -= bytes;
                    return base;
                }
            }
            void* base = ::mmap(
                nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED)
                throw std::bad_alloc();
            return base;
        }

        void Give(void* base, std::size_t bytes)
        {
            {
                std::lock_guard lock(mutex);
                if (keptBytes + bytes <= KeptBytesLimit && kept.size() < kept.capacity()) {
                    kept.push_back({ base, bytes });
                    keptBytes += bytes;
                    return;
                }
            }
            ::munmap(base, bytes);
        }

    private:
        BufferPages() { kept.reserve(KeptBlocksLimit); }

        struct Block {
            void* base;
            std::size_t bytes;
        };
        static constexpr std::size_t KeptBytesLimit = 2 * 128 * 65536;
        static constexpr std::size_t KeptBlocksLimit = 256;

        std::mutex mutex;
        std::vector<Block> kept; // guarded by mutex; never grows past its reserve
        std::size_t keptBytes = 0; // guarded by mutex
    };

    // A buffer's bytes. A player allocates all its buffers before its first sample: from the
    // heap, every buffer would cost a system call to grow the heap and a page fault for the
    // header written in front of it.
    class BufferStorage {
    public:
        explicit BufferStorage(std::size_t capacity)
            : bytes(RoundUpToPages(capacity))
            , base(BufferPages::Get().Take(bytes))
        {
        }
        ~BufferStorage() { BufferPages::Get().Give(base, bytes); }
        BufferStorage(const BufferStorage&) = delete;
        BufferStorage& operator=(const BufferStorage&) = delete;

        void* Data() const { return base; }

    private:
        static std::size_t RoundUpToPages(std::size_t n)
        {
            static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
            return (n + page - 1) / page * page;
        }

        std::size_t bytes;
        void* base;
    };

    struct BufferEntry : AudioQueueBuffer {
        explicit BufferEntry(std::uint32_t capacity)
            : storage(capacity)
        {
            audioData = storage.Data();
            audioDataBytesCapacity = capacity;
        }

        BufferStorage storage;
        // All below guarded by the owning queue's mutex.
        BufferEntry* next = nullptr;
        bool enqueued = false; // from the enqueue until its completion callback is called
        bool fed = false; // handed to the decoder
        bool decoded = false; // all its audio is in the queue's ring
        bool discarded = false; // dropped by a stop or flush; completes without playing
        std::uint64_t endMark = 0; // ring position just after its last frame
    };

    // The largest buffer one call may ask for; far above what a player uses.
    constexpr std::uint32_t MaxBufferBytes = 16u << 20;

    // The decoder keeps this many input blocks for reuse, each large enough for a whole buffer
    // of the size players use, so steady playback feeds it without allocating.
    constexpr long FeedPoolBlocks = 4;
    constexpr long FeedBlockBytes = 64 * 1024;

    // A stream may change its rate from one frame to the next, and the decoder resamples every
    // frame to the device's rate: the most frames one decoded frame can give is the most samples
    // a frame holds at the lowest MPEG rate.
    constexpr std::size_t MostSamplesPerFrame = 1152;
    constexpr std::size_t LowestStreamRate = 8000;

    bool IsMpegFormat(std::uint32_t id)
    {
        return id == AudioFormatMPEGLayer1 || id == AudioFormatMPEGLayer2
            || id == AudioFormatMPEGLayer3;
    }

} // namespace

struct AudioQueue final : AudioRuntime::Queue {
    AudioQueue(AudioQueueOutputCallback callback, void* userData, AudioOutput& output);
    ~AudioQueue();

    bool HasDecoder() const { return decoder != nullptr; }

    std::size_t MixInto(std::int32_t* mix, std::size_t frames, float masterGain) override;
    void Committed() override;
    bool IsPlaying() override;

    // The queue's thread: completions and decoding until disposed.
    void Run() override;

    AudioStatus Allocate(std::uint32_t capacity, AudioQueueBufferRef* outBuffer);
    AudioStatus Enqueue(AudioQueueBuffer* buffer, std::uint32_t packetCount,
        const AudioStreamPacketDescription* descriptions);
    AudioStatus SetVolume(float value);
    void Start();
    void Pause();
    void Stop();
    void Flush();
    AudioStatus Free(AudioQueueBuffer* buffer);
    void MarkDisposed() override;

private:
    enum class State { Idle, Playing, Paused };

    bool HeadReadyLocked() const;
    // Marks every queued buffer discarded and drops the decoded audio and the decoding in flight.
    void DiscardQueuedLocked();
    BufferEntry* FindLocked(AudioQueueBuffer* buffer) const;
    bool WantsDecodeLocked() const { return decodeCursor && ring.Space() >= maxFrameOutput; }
    void DecodeStepLocked(std::unique_lock<std::mutex>& lock);
    void ResetDecoder();
    // Tells the output that decoded audio waits; an output that drained sleeps until then.
    void AnnounceLocked(std::unique_lock<std::mutex>& lock);

    // Decoded audio is announced in batches of about this many frames (and whenever decoding
    // pauses), so an output that runs as fast as it can is not woken for every frame.
    static constexpr std::uint64_t AnnounceFrames = 16384;

    const AudioQueueOutputCallback callback;
    void* const userData;
    AudioOutput& output;
    const std::size_t channels;
    mpg123_handle* decoder = nullptr; // used by the queue's thread only, once running
    const std::size_t
        maxFrameOutput; // device frames any MPEG frame can decode to, with room to spare

    std::mutex mutex;
    std::condition_variable changed; // wakes the queue's thread
    // Guarded by mutex:
    State state = State::Idle;
    float volume = 1.0f;
    bool disposed = false;
    bool resetPending = false; // the decoder must forget the stream before the next feed
    bool threadWaiting = false;
    bool unannounced = false; // audio was decoded since the output was last woken
    std::uint64_t generation = 0; // advanced by stop and flush, so decoding in flight is dropped
    DecodedRing ring; // its read position is what the mixer took
    std::uint64_t framesCommitted = 0; // ring position played by the sink; completions follow this
    BufferEntry* head = nullptr; // enqueued buffers, in order
    BufferEntry* tail = nullptr;
    BufferEntry* decodeCursor = nullptr; // first buffer not yet decoded
    std::vector<std::unique_ptr<BufferEntry>> buffers;
};

AudioQueue::AudioQueue(AudioQueueOutputCallback callback, void* userData, AudioOutput& output)
    : callback(callback)
    , userData(userData)
    , output(output)
    , channels(std::size_t(output.Format().channels))
    , maxFrameOutput(
          MostSamplesPerFrame * std::size_t(output.Format().sampleRate) / LowestStreamRate + 64)
    // Room for eight of the largest frames keeps the decoder a few frames ahead of the mixer, and
    // lets it refill in bursts long enough that its wake-ups cost little.
    , ring(std::max<std::size_t>(16384, 8 * maxFrameOutput), channels)
{
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { mpg123_init(); });

    AudioDeviceFormat device = output.Format();
    buffers.reserve(128);

    int error = MPG123_OK;
    decoder = mpg123_new(nullptr, &error);
    if (!decoder)
        return;
    // Gapless trimming needs the stream's info frame, which the parser keeps back; every frame's
    // samples are played as decoded.
    bool ok = mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK
        && mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) == MPG123_OK
        && mpg123_param(decoder, MPG123_FEEDPOOL, FeedPoolBlocks, 0) == MPG123_OK
        && mpg123_param(decoder, MPG123_FEEDBUFFER, FeedBlockBytes, 0) == MPG123_OK
        && mpg123_format_none(decoder) == MPG123_OK
        // Decoding straight to the device's rate and channels (resampling and duplicating mono
        // inside the decoder) keeps the mixer a plain sum.
        && mpg123_format(decoder, device.sampleRate,
               device.channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16)
            == MPG123_OK
        && mpg123_open_feed(decoder) == MPG123_OK;
    if (!ok) {
        mpg123_delete(decoder);
        decoder = nullptr;
    }
}

AudioQueue::~AudioQueue()
{
    if (decoder)
        mpg123_delete(decoder);
}

bool AudioQueue::HeadReadyLocked() const
{
    if (!head)
        return false;
    if (head->discarded)
        return true;
    return state == State::Playing && head->decoded && framesCommitted >= head->endMark;
}

void AudioQueue::Run()
{
    std::unique_lock lock(mutex);
    while (!disposed) {
        if (resetPending) {
            resetPending = false;
            lock.unlock();
            ResetDecoder();
            lock.lock();
            continue;
        }
        if (HeadReadyLocked()) {
            BufferEntry* entry = head;
            head = entry->next;
            if (!head)
                tail = nullptr;
            entry->next = nullptr;
            entry->enqueued = false;
            lock.unlock();
            try {
                callback(userData, this, entry);
            } catch (...) {
                RunLoop::ReportEscapedFailure("audio queue completion", std::current_exception());
            }
            lock.lock();
            continue;
        }
        if (WantsDecodeLocked()) {
            DecodeStepLocked(lock);
            continue;
        }
        if (unannounced && state == State::Playing) {
            AnnounceLocked(lock);
            continue;
        }
        threadWaiting = true;
        changed.wait(lock);
        threadWaiting = false;
    }
}

void AudioQueue::AnnounceLocked(std::unique_lock<std::mutex>& lock)
{
    unannounced = false;
    if (state != State::Playing)
        return;
    lock.unlock();
    output.Wake();
    lock.lock();
}

void AudioQueue::DecodeStepLocked(std::unique_lock<std::mutex>& lock)
{
    BufferEntry* entry = decodeCursor;
    std::uint64_t startGeneration = generation;
    if (!entry->fed) {
        entry->fed = true;
        if (entry->audioDataByteSize > 0) {
            lock.unlock();
            int fed = mpg123_feed(decoder, static_cast<const unsigned char*>(entry->audioData),
                entry->audioDataByteSize);
            lock.lock();
            if (generation != startGeneration)
                return;
            if (fed != MPG123_OK) {
                entry->decoded = true;
                entry->endMark = ring.WritePosition();
                decodeCursor = entry->next;
                resetPending = true;
                return;
            }
        }
    }

    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    lock.unlock();
    int result = mpg123_decode_frame(decoder, &frameNumber, &audio, &bytes);
    lock.lock();
    if (generation != startGeneration)
        return;
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
        if (bytes == 0)
            return;
        ring.Write(reinterpret_cast<const std::int16_t*>(audio),
            bytes / (sizeof(std::int16_t) * channels));
        unannounced = true;
        if (ring.QueuedFrames() >= AnnounceFrames)
            AnnounceLocked(lock);
        return;
    }
    // Either the buffer is used up, or its data is too damaged to go on; a fresh decoder then
    // starts with the next buffer.
    entry->decoded = true;
    entry->endMark = ring.WritePosition();
    decodeCursor = entry->next;
    if (result != MPG123_NEED_MORE)
        resetPending = true;
}

void AudioQueue::ResetDecoder()
{
    mpg123_close(decoder);
    mpg123_open_feed(decoder);
}

std::size_t AudioQueue::MixInto(std::int32_t* mix, std::size_t frames, float masterGain)
{
    std::lock_guard lock(mutex);
    if (state != State::Playing)
        return 0;
    std::size_t n = ring.MixInto(mix, frames, volume * masterGain);
    if (n == 0)
        return 0;
    // The decoder is woken once half the ring is free, so it refills in bursts instead of
    // waking for every frame the mixer takes.
    if (threadWaiting && decodeCursor && ring.Space() >= ring.CapacityFrames() / 2)
        changed.notify_one();
    return n;
}

void AudioQueue::Committed()
{
    std::lock_guard lock(mutex);
    if (framesCommitted == ring.ReadPosition())
        return;
    framesCommitted = ring.ReadPosition();
    if (threadWaiting && HeadReadyLocked())
        changed.notify_one();
}

bool AudioQueue::IsPlaying()
{
    std::lock_guard lock(mutex);
    return state == State::Playing;
}

AudioStatus AudioQueue::Allocate(std::uint32_t capacity, AudioQueueBufferRef* outBuffer)
{
    auto entry = std::make_unique<BufferEntry>(capacity);
    *outBuffer = entry.get();
    std::lock_guard lock(mutex);
    buffers.push_back(std::move(entry));
    return AudioStatusOk;
}

BufferEntry* AudioQueue::FindLocked(AudioQueueBuffer* buffer) const
{
    for (const auto& entry : buffers)
        if (static_cast<AudioQueueBuffer*>(entry.get()) == buffer)
            return entry.get();
    return nullptr;
}

AudioStatus AudioQueue::Enqueue(AudioQueueBuffer* buffer, std::uint32_t packetCount,
    const AudioStreamPacketDescription* descriptions)
{
    std::lock_guard lock(mutex);
    BufferEntry* entry = FindLocked(buffer);
    if (!entry)
        return AudioStatusInvalidHandle;
    if (entry->enqueued)
        return AudioStatusBufferInUse;
    if (entry->audioDataByteSize > entry->audioDataBytesCapacity
        || (packetCount > 0 && !descriptions))
        return AudioStatusInvalidArgument;
    for (std::uint32_t i = 0; i < packetCount; ++i) {
        const AudioStreamPacketDescription& d = descriptions[i];
        if (d.startOffset < 0
            || std::uint64_t(d.startOffset) + d.dataByteSize > entry->audioDataByteSize)
            return AudioStatusInvalidArgument;
    }
    entry->enqueued = true;
    entry->fed = entry->decoded = entry->discarded = false;
    entry->next = nullptr;
    (tail ? tail->next : head) = entry;
    tail = entry;
    if (!decodeCursor)
        decodeCursor = entry;
    if (threadWaiting)
        changed.notify_one();
    return AudioStatusOk;
}

AudioStatus AudioQueue::SetVolume(float value)
{
    if (!(value >= 0.0f && value <= 1.0f)) // NaN included
        return AudioStatusInvalidArgument;
    std::lock_guard lock(mutex);
    volume = value;
    return AudioStatusOk;
}

void AudioQueue::Start()
{
    {
        std::lock_guard lock(mutex);
        if (state == State::Playing)
            return;
        state = State::Playing;
        changed.notify_one();
    }
    output.Wake();
}

void AudioQueue::Pause()
{
    std::lock_guard lock(mutex);
    if (state == State::Playing)
        state = State::Paused;
}

void AudioQueue::DiscardQueuedLocked()
{
    for (BufferEntry* entry = head; entry; entry = entry->next)
        entry->discarded = true;
    decodeCursor = nullptr;
    ++generation;
    resetPending = true;
    ring.Clear();
    framesCommitted = ring.ReadPosition();
    changed.notify_one();
}

void AudioQueue::Stop()
{
    std::lock_guard lock(mutex);
    DiscardQueuedLocked();
    state = State::Idle;
}

void AudioQueue::Flush()
{
    std::lock_guard lock(mutex);
    DiscardQueuedLocked();
}

AudioStatus AudioQueue::Free(AudioQueueBuffer* buffer)
{
    std::unique_ptr<BufferEntry> freed; // released after the lock
    std::lock_guard lock(mutex);
    auto it = std::find_if(buffers.begin(), buffers.end(),
        [&](const auto& b) { return static_cast<AudioQueueBuffer*>(b.get()) == buffer; });
    if (it == buffers.end())
        return AudioStatusInvalidHandle;
    if ((*it)->enqueued)
        return AudioStatusBufferInUse;
    freed = std::move(*it);
    buffers.erase(it);
    return AudioStatusOk;
}

void AudioQueue::MarkDisposed()
{
    std::lock_guard lock(mutex);
    disposed = true;
    changed.notify_one();
}

AudioStatus AudioQueueNewOutput(const AudioStreamBasicDescription* format,
    AudioQueueOutputCallback callback, void* userData, AudioQueueRef* outQueue)
{
    if (!outQueue || !format || !callback)
        return AudioStatusInvalidArgument;
    *outQueue = nullptr;
    bool rateOk = format->sampleRate >= 8000 && format->sampleRate <= 48000;
    if (!IsMpegFormat(format->formatId) || !rateOk || format->channelsPerFrame < 1
        || format->channelsPerFrame > 2)
        return AudioStatusUnsupportedFormat;

    AudioRuntime& runtime = AudioRuntime::Get();
    AudioOutput& output = runtime.Output(
        AudioDeviceFormat { int(format->sampleRate), int(format->channelsPerFrame) });
    auto* queue = new AudioQueue(callback, userData, output);
    if (!queue->HasDecoder()) {
        delete queue;
        return AudioStatusNoDecoder;
    }
    output.AddSource(queue);
    runtime.Launch(queue);
    *outQueue = queue;
    return AudioStatusOk;
}

AudioStatus AudioQueueAllocateBuffer(
    AudioQueueRef queue, std::uint32_t capacity, AudioQueueBufferRef* outBuffer)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    if (!outBuffer || capacity == 0 || capacity > MaxBufferBytes)
        return AudioStatusInvalidArgument;
    return queue->Allocate(capacity, outBuffer);
}

AudioStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer,
    std::uint32_t packetCount, const AudioStreamPacketDescription* packetDescriptions)
{
    if (!queue || !buffer)
        return AudioStatusInvalidHandle;
    return queue->Enqueue(buffer, packetCount, packetDescriptions);
}

AudioStatus AudioQueueSetParameter(
    AudioQueueRef queue, AudioQueueParameterId parameter, float value)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    if (parameter != AudioQueueParamVolume)
        return AudioStatusUnknownProperty;
    return queue->SetVolume(value);
}

AudioStatus AudioQueueSetProperty(
    AudioQueueRef queue, AudioPropertyId property, const void* data, std::uint32_t size)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    if (property != AudioQueuePropertyMagicCookie)
        return AudioStatusUnknownProperty;
    if (size > 0 && !data)
        return AudioStatusInvalidArgument;
    return AudioStatusOk;
}

AudioStatus AudioQueueStart(AudioQueueRef queue)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    queue->Start();
    return AudioStatusOk;
}

AudioStatus AudioQueuePause(AudioQueueRef queue)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    queue->Pause();
    return AudioStatusOk;
}

AudioStatus AudioQueueStop(AudioQueueRef queue)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    queue->Stop();
    return AudioStatusOk;
}

AudioStatus AudioQueueFlush(AudioQueueRef queue)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    queue->Flush();
    return AudioStatusOk;
}

AudioStatus AudioQueueFreeBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer)
{
    if (!queue || !buffer)
        return AudioStatusInvalidHandle;
    return queue->Free(buffer);
}

AudioStatus AudioQueueDispose(AudioQueueRef queue)
{
    if (!queue)
        return AudioStatusInvalidHandle;
    AudioRuntime::Get().Retire(queue);
    return AudioStatusOk;
}

bool AudioQueueCloseOutputForTests() { return AudioRuntime::Get().CloseOutput(); }

bool AudioQueueOutputIdleForTests() { return AudioRuntime::Get().OutputIdle(); }

} // namespace platform
