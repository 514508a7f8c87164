#pragma once

#include "platform/audio/AudioTypes.h"

#include <cstdint>

namespace platform {

// The output audio queue: plays MP3 packets handed to it in buffers.
//
// Each queue decodes its buffers in enqueue order on a thread of its own and plays them through
// the process's audio output (see AudioOutput.h for the choice of sink); several queues play at
// once, mixed. A buffer's completion callback runs on the queue's thread once the buffer's audio
// has been played, or once the buffer was discarded by AudioQueueStop or AudioQueueFlush.
//
// Threads: every operation may be called from any thread, including from inside the queue's own
// completion callback, and none waits for the callback thread. Callbacks
// run one at a time, in enqueue order, never inside the caller's call. A callback that blocks
// holds back only its own queue.

struct AudioQueue;
using AudioQueueRef = AudioQueue*;

// Memory the caller fills with packets. Owned by its queue; valid until freed or disposed.
struct AudioQueueBuffer {
    std::uint32_t audioDataBytesCapacity = 0;
    void* audioData = nullptr;
    std::uint32_t audioDataByteSize = 0; // bytes of audioData that hold packets
    void* userData = nullptr;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

// Runs on the queue's own thread. It may call any operation on its queue; a dispose from there
// ends the queue once the callback returns.
using AudioQueueOutputCallback
    = void (*)(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer);

using AudioQueueParameterId = std::uint32_t;
constexpr AudioQueueParameterId AudioQueueParamVolume
    = 1; // 0.0 (silent) to 1.0 (full), default 1.0

constexpr AudioPropertyId AudioQueuePropertyMagicCookie = FourCharCode("aqmc");

// A queue for an MP3 stream of the given format (sample rate and channels 1 or 2). Fails with
// AudioStatusUnsupportedFormat for other formats and AudioStatusNoDecoder when the decoder cannot
// be set up.
AudioStatus AudioQueueNewOutput(const AudioStreamBasicDescription* format,
    AudioQueueOutputCallback callback, void* userData, AudioQueueRef* outQueue);

// A buffer of capacity bytes (1 to 16 MiB).
AudioStatus AudioQueueAllocateBuffer(
    AudioQueueRef queue, std::uint32_t capacity, AudioQueueBufferRef* outBuffer);

// Queues the buffer's audioDataByteSize bytes. The descriptions (packetCount of them, or none) must
// lie inside those bytes; they are checked, not kept. A buffer already enqueued fails with
// AudioStatusBufferInUse.
AudioStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer,
    std::uint32_t packetCount, const AudioStreamPacketDescription* packetDescriptions);

// Only the volume (0.0 to 1.0; a value outside, or NaN, fails with AudioStatusInvalidArgument and
// changes nothing); it applies to samples played from now on.
AudioStatus AudioQueueSetParameter(
    AudioQueueRef queue, AudioQueueParameterId parameter, float value);

// Only the magic cookie, accepted and ignored: MP3 needs none.
AudioStatus AudioQueueSetProperty(
    AudioQueueRef queue, AudioPropertyId property, const void* data, std::uint32_t size);

// Starts playing, or resumes a paused queue. Starting a playing queue changes nothing.
AudioStatus AudioQueueStart(AudioQueueRef queue);

// Halts playback, keeping the queued buffers and the position; no buffer completes while paused.
// Pausing a queue that was never started (or was stopped) changes nothing.
AudioStatus AudioQueuePause(AudioQueueRef queue);

// Stops at once: queued buffers are discarded and each still completes (so a waiting feeder
// wakes); the decoder forgets the stream. A stopped queue starts again with AudioQueueStart.
AudioStatus AudioQueueStop(AudioQueueRef queue);

// Discards the queued buffers the same way, keeping the queue's playing or paused state.
AudioStatus AudioQueueFlush(AudioQueueRef queue);

// Frees a buffer that is not enqueued (an enqueued one fails with AudioStatusBufferInUse).
AudioStatus AudioQueueFreeBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer);

// Ends the queue and frees it with its buffers. Returns at once; no callback starts after it.
// When a callback is running, the thread and memory are freed after that callback returns. The
// handle is unusable afterwards.
AudioStatus AudioQueueDispose(AudioQueueRef queue);

// Tests only: closes the process's output once every queue has been disposed (waiting up to 10 s
// for that), so the next queue opens a new one, reading CALYXO_AUDIO again and taking its format.
// False, and nothing closed, when a queue is still live after the wait.
bool AudioQueueCloseOutputForTests();

// Tests only: whether the output's sink sleeps until something plays, so all it mixed has been
// played (and recorded). False while no output is open.
bool AudioQueueOutputIdleForTests();

} // namespace platform
