/*
 * Implements the recursive monitor with one internal mutex guarding owner, depth and a pulse
 * counter, plus two condition variables: entered for threads waiting to own it, pulsed for threads
 * inside Wait. A thread-local count tracks how many monitors each thread owns; it rises only on
 * first entry and falls only on final release.
 */
#include "platform/foundation/Monitor.h"

#include <cassert>

namespace platform {

namespace {
    thread_local int heldMonitors = 0;
}

int Monitor::HeldByCurrentThread() { return heldMonitors; }

void Monitor::lock()
{
    auto me = std::this_thread::get_id();
    std::unique_lock guard(mutex);
    if (owner == me) {
        ++depth;
        return;
    }
    // While another thread owns the monitor, depth stays above zero; this sleeps until unlock or
    // Wait brings it to zero.
    entered.wait(guard, [&] { return depth == 0; });
    owner = me;
    depth = 1;
    ++heldMonitors;
}

bool Monitor::try_lock()
{
    auto me = std::this_thread::get_id();
    std::lock_guard guard(mutex);
    if (owner == me) {
        ++depth;
        return true;
    }
    if (depth != 0)
        return false;
    owner = me;
    depth = 1;
    ++heldMonitors;
    return true;
}

void Monitor::unlock()
{
    std::unique_lock guard(mutex);
    assert(owner == std::this_thread::get_id() && depth > 0
        && "monitor released by a thread that does not hold it");
    if (--depth > 0)
        return;
    owner = std::thread::id();
    --heldMonitors;
    guard.unlock();
    // Notified after the internal mutex is dropped, so the woken thread can take it at once.
    entered.notify_one();
}

bool Monitor::IsHeldByCurrentThread() const
{
    std::lock_guard guard(mutex);
    return depth > 0 && owner == std::this_thread::get_id();
}

bool Monitor::Wait(std::optional<Clock::duration> timeout)
{
    auto me = std::this_thread::get_id();
    std::unique_lock guard(mutex);
    assert(owner == me && depth > 0 && "waiting on a monitor the thread does not hold");
    int savedDepth = depth;
    // The pulse counter serves as a generation: any Pulse after this point changes it, and a pulse
    // sent before the wait began does not count.
    unsigned long long seen = pulses;
    owner = std::thread::id();
    depth = 0;
    --heldMonitors;
    // The monitor is free now, so one thread blocked in lock may enter while this one waits.
    entered.notify_one();

    bool wasPulsed = true;
    if (timeout)
        wasPulsed = Clock::WaitFor(pulsed, guard, *timeout, [&] { return pulses != seen; });
    else
        pulsed.wait(guard, [&] { return pulses != seen; });

    // The pulser still holds the monitor, so this waits until it is released before re-entering at
    // the saved depth.
    entered.wait(guard, [&] { return depth == 0; });
    owner = me;
    depth = savedDepth;
    ++heldMonitors;
    return wasPulsed;
}

void Monitor::Pulse()
{
    std::lock_guard guard(mutex);
    assert(owner == std::this_thread::get_id() && "pulsing a monitor the thread does not hold");
    ++pulses;
    pulsed.notify_one();
}

void Monitor::PulseAll()
{
    std::lock_guard guard(mutex);
    assert(owner == std::this_thread::get_id() && "pulsing a monitor the thread does not hold");
    ++pulses;
    pulsed.notify_all();
}

} // namespace platform
