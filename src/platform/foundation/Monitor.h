#pragma once

#include "platform/foundation/Clock.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// A recursive lock with wait and pulse, for state the program guards by locking one object
// (the play queue, a player, a toolbar button). Satisfies Lockable, so std::unique_lock and
// std::scoped_lock work with it.
//
// Wait releases the monitor entirely (however often the caller entered it), waits for a pulse
// or the time-out, and re-enters it as often as before. Wakeups may be spurious: callers re-check
// their condition in a loop. Pulse and PulseAll must be called while holding the monitor.
class Monitor {
public:
    Monitor() = default;
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void lock();
    void unlock();
    bool try_lock();

    // Returns false when the time-out passed without a pulse.
    bool Wait(std::optional<Clock::duration> timeout = std::nullopt);
    void Pulse();
    void PulseAll();

    bool IsHeldByCurrentThread() const;

    // How many monitors the calling thread holds; a thread that holds one must not wait for the
    // main thread.
    static int HeldByCurrentThread();

private:
    mutable std::mutex mutex;
    std::condition_variable entered; // signalled when the monitor becomes free
    std::condition_variable pulsed;
    std::thread::id owner; // guarded by mutex
    int depth = 0; // guarded by mutex
    unsigned long long pulses = 0; // guarded by mutex
};

} // namespace platform
