#include "platform/audio/AudioRuntime.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

AudioRuntime& AudioRuntime::Get()
{
    static AudioRuntime runtime;
    return runtime;
}

AudioRuntime::~AudioRuntime()
{
    std::vector<Queue*> live;
    {
        std::lock_guard lock(mutex);
        for (Slot& slot : slots)
            if (slot.queue)
                live.push_back(slot.queue);
    }
    for (Queue* queue : live)
        Retire(queue);
    std::lock_guard lock(mutex);
    for (Slot& slot : slots)
        if (slot.thread.joinable())
            slot.thread.join();
    slots.clear();
    output.reset();
}

AudioOutput& AudioRuntime::Output(AudioDeviceFormat firstFormat)
{
    std::lock_guard lock(mutex);
    if (!output)
        output = AudioOutput::Create(firstFormat);
    return *output;
}

void AudioRuntime::Launch(Queue* queue)
{
    std::lock_guard lock(mutex);
    ReapLocked();
    Slot& slot = slots.emplace_back();
    slot.queue = queue;
    slot.thread = std::thread([queue, &slot] {
        queue->Run();
        delete queue;
        slot.done.store(true);
    });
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
    retired.notify_all();
    // Last touch: the queue's thread may free it as soon as this returns.
    queue->MarkDisposed();
}

bool AudioRuntime::CloseOutput()
{
    std::list<Slot> ended;
    std::unique_ptr<AudioOutput> closed;
    {
        std::unique_lock lock(mutex);
        auto noneLive = [&] {
            return std::none_of(
                slots.begin(), slots.end(), [](const Slot& slot) { return slot.queue; });
        };
        if (!retired.wait_for(lock, std::chrono::seconds(10), noneLive))
            return false;
        // Every thread left only runs to its end; none may touch the output once it goes.
        ended.splice(ended.end(), slots);
        closed = std::move(output);
    }
    for (Slot& slot : ended)
        slot.thread.join();
    return true;
}

bool AudioRuntime::OutputIdle()
{
    std::lock_guard lock(mutex);
    return output && output->SinkWaiting();
}

void AudioRuntime::ReapLocked()
{
    for (auto it = slots.begin(); it != slots.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = slots.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
