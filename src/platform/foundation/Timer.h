#pragma once

#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A timer whose expiry handlers run on a pool thread. One-shot unless auto-reset is on.
//
// Start, Stop and the setters may be called from any thread, including from inside the timer's
// own expiry handler, and never wait for a running handler. Start on a running timer restarts
// it: the next expiry comes one full interval after the last Start. A one-shot timer reports not
// enabled from the moment it fires. A handler that has not begun when the timer is stopped or
// destroyed does not run; handlers already running finish on their own. The handlers of a
// repeating timer may overlap when one runs longer than the interval.
class Timer {
public:
    using HandlerId = std::uint64_t;

    explicit Timer(Clock::duration interval);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetInterval(Clock::duration interval); // takes effect at the next Start
    Clock::duration Interval() const;
    void SetAutoReset(bool autoReset);
    bool AutoReset() const;

    HandlerId AddElapsed(std::function<void()> handler);
    void RemoveElapsed(HandlerId id);

    void Start();
    void Stop();
    bool Enabled() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace platform
