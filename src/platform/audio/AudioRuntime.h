#pragma once

#include "platform/audio/AudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// Owns every output queue's thread and the process's one output. A disposed queue's thread frees
// its queue itself and ends; its slot goes when the next queue is launched or retired. Never
// destroyed: a player's release may still run on a worker while the process exits, and it must
// find its queue and the output alive (the other process-wide objects live on the same way).
//
// Threads: every member may be called from any thread, including from a queue's own thread.
// Locks: its own mutex, held to make the output and to change the slots; never while it calls a
// queue, takes a queue out of the output or opens a device ahead.
class AudioRuntime {
public:
    // What the runtime runs: a queue mixed into the output, with a thread body.
    class Queue : public AudioMixSource {
    public:
        virtual ~Queue() = default;
        // The queue's thread until MarkDisposed; the runtime deletes the queue when it returns.
        virtual void Run() = 0;
        // Makes Run return once what it is doing (a running callback) is done.
        virtual void MarkDisposed() = 0;
    };

    static AudioRuntime& Get();

    AudioRuntime(const AudioRuntime&) = delete;
    AudioRuntime& operator=(const AudioRuntime&) = delete;

    // The output, made on the first call in firstFormat; later formats are ignored. Waits for a
    // device being opened ahead.
    AudioOutput& Output(AudioDeviceFormat firstFormat);

    // Opens the sound device on a thread of its own, ahead of the first queue, when CALYXO_AUDIO
    // chooses it: a device can take longer to open than a track's first bytes take to come. The
    // other outputs open in no time and are still made by the first queue, in its format. The
    // output then takes that device; where none opened, it says so then, as it would have. Does
    // nothing once an output exists or a device is opened or opening. Returns at once.
    void PrepareOutput();

    // Runs the queue on a thread of its own; the queue belongs to that thread from now on.
    void Launch(Queue* queue);

    // Takes the queue out of the output and ends its thread. Returns at once; the queue is freed
    // on its thread, perhaps before this returns, so the caller may not touch it afterwards.
    void Retire(Queue* queue);

    // Tests only: closes the output once no queue lives (waiting up to 10 s), so the next queue
    // opens a new one. False, and nothing closed, when a queue still lives after the wait.
    bool CloseOutput();
    // Tests only: whether an output is open and its sink waits for a wake.
    bool OutputIdle();

private:
    AudioRuntime() = default;
    ~AudioRuntime() = default;

    struct Slot {
        Queue* queue = nullptr; // while not retired
        bool done = false; // its thread freed the queue and touches nothing of ours any more
    };

    void ReapLocked();

    std::mutex mutex;
    std::condition_variable changed; // with mutex: a queue was retired or its thread is done
    std::list<Slot> slots; // guarded by mutex; a list, so a slot stays put for its thread
    // Made under mutex, then read freely while a queue lives; closed only when none does.
    std::unique_ptr<AudioOutput> output;
    bool preparing = false; // guarded by mutex: a device is being opened ahead
    std::optional<AudioOutput::OpenedDevice> prepared; // guarded by mutex; taken by the output
};

} // namespace platform
