#include "platform/audio/AudioRuntime.h"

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
    // Last touch: the queue's thread may free it as soon as this returns.
    queue->MarkDisposed();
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
