#pragma once

#include <atomic>

namespace platform {

// A flag that only goes from clear to set, which a blocking wait can also watch as a file
// descriptor: a thread polling sockets adds WaitHandle() to its set and wakes the moment someone
// gives up on its work. All members are safe from any thread. Not copyable.
class CancellationSignal {
public:
    // Fails (Io) when the system gives no descriptor.
    CancellationSignal();
    ~CancellationSignal();
    CancellationSignal(const CancellationSignal&) = delete;
    CancellationSignal& operator=(const CancellationSignal&) = delete;

    // Sets the flag; a second call does nothing more.
    void Cancel();
    bool IsCancelled() const { return cancelled; }
    // Readable (POLLIN) from the first Cancel on; never read from it.
    int WaitHandle() const { return descriptor; }

private:
    int descriptor = -1;
    std::atomic<bool> cancelled { false };
};

} // namespace platform
