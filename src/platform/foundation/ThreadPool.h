#pragma once

#include <functional>

namespace platform {

// Runs actions on background threads. The pool grows whenever no thread is idle, so an action
// that blocks for a long time (a stream, a ticker that never ends) never delays another; idle
// threads end after a while. A failure escaping an action is reported through the run loop's
// escaped-failure line and dropped.
class ThreadPool {
public:
    static void Run(std::function<void()> action);

    // Threads alive now, idle or busy (for tests).
    static int ThreadCount();
};

} // namespace platform
