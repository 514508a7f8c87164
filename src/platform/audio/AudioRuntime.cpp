#include "platform/audio/AudioRuntime.h"

#include "platform/audio/AudioSinks.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

AudioRuntime& AudioRuntime::Get()
{
    static AudioRuntime* runtime = new AudioRuntime;
    return *runtime;
}

AudioOutput& AudioRuntime::Output(AudioDeviceFormat firstFormat)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !preparing; });
    if (!output) {
        output = AudioOutput::Create(firstFormat, std::move(prepared));
        prepared.reset();
    }
    return *output;
}

void AudioRuntime::PrepareOutput()
{
    if (!AudioOutput::ChoosesDevice())
        return;
    {
        std::lock_guard lock(mutex);
        if (output || preparing || prepared)
            return;
        preparing = true;
    }
    // Detached, as the queues' threads are: the runtime outlives it.
    std::thread([this] {
        AudioOutput::OpenedDevice device;
        device.sink = OpenSdlAudioSink(device.format);
        {
            std::lock_guard lock(mutex);
            prepared = std::move(device);
            preparing = false;
        }
        changed.notify_all();
    }).detach();
}

void AudioRuntime::Launch(Queue* queue)
{
    std::lock_guard lock(mutex);
    ReapLocked();
    Slot& slot = slots.emplace_back();
    slot.queue = queue;
    // Detached: the runtime outlives every thread it starts, and CloseOutput waits for the slots
    // to be done rather than joining.
    std::thread([this, queue, &slot] {
        queue->Run();
        delete queue;
        std::lock_guard lock(mutex);
        slot.done = true;
        changed.notify_all();
    }).detach();
}

void AudioRuntime::Retire(Queue* queue)
{
    output->RemoveSource(queue);
    {
        std::lock_guard lock(mutex);
        for (Slot& slot : slots)
            if (slot.queue == queue)
                slot.queue = nullptr;
        ReapLocked();
    }
    changed.notify_all();
    // Last touch: the queue's thread may free it as soon as this returns.
    queue->MarkDisposed();
}

bool AudioRuntime::CloseOutput()
{
    std::unique_ptr<AudioOutput> closed;
    std::unique_lock lock(mutex);
    auto noneLive = [&] {
        return std::none_of(
            slots.begin(), slots.end(), [](const Slot& slot) { return slot.queue; });
    };
    if (!changed.wait_for(lock, std::chrono::seconds(10), noneLive))
        return false;
    // Every thread left only runs to its end; none may touch the output once it goes.
    changed.wait(lock, [&] {
        return std::all_of(slots.begin(), slots.end(), [](const Slot& slot) { return slot.done; });
    });
    slots.clear();
    closed = std::move(output);
    lock.unlock();
    return true;
}

bool AudioRuntime::OutputIdle()
{
    std::lock_guard lock(mutex);
    return output && output->SinkWaiting();
}

void AudioRuntime::ReapLocked()
{
    slots.remove_if([](const Slot& slot) { return slot.done; });
}

} // namespace platform
