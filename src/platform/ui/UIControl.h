#pragma once

#include "platform/ui/UIView.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Event bits. The editing events all lie inside UIControlEventAllEditingEvents, so a handler of
// that mask sees every one of them.
enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 0x1,
    UIControlEventTouchUpInside = 0x40,
    UIControlEventValueChanged = 0x1000,
    UIControlEventEditingDidBegin = 0x10000,
    UIControlEventEditingChanged = 0x20000,
    UIControlEventEditingDidEnd = 0x40000,
    UIControlEventAllEditingEvents = 0xF0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1,
    UIControlStateDisabled = 2,
    UIControlStateSelected = 4,
};

class UIControl;
using UIControlHandler = std::function<void(const std::shared_ptr<UIControl>& sender)>;

// A view that raises events. Handlers run on the main thread in the order they were added; a
// failure escaping one is reported and dropped, and the others still run.
class UIControl : public UIView {
    CALYXO_OBJECT
public:
    using HandlerId = std::uint64_t;

    UIControl();
    explicit UIControl(CGRect frame);

    // The handler gets every event whose bit is in events.
    HandlerId AddHandler(unsigned events, UIControlHandler handler);
    void RemoveHandler(HandlerId id);

    // Runs the handlers of the events; a disabled control sends nothing.
    void sendActionsForControlEvents(unsigned events);

    // Readable from any thread.
    bool isEnabled() const { return enabled.load(); }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected; }
    void setSelected(bool selected);
    // Whether a touch is being followed (a slider being dragged). Readable from any thread.
    bool isTracking() const { return tracking.load(); }
    void SetTracking(bool tracking) { this->tracking = tracking; }

    // What a tap (press and release inside) does; the screen and the test driver call it. A
    // plain control sends touch-down and touch-up-inside.
    virtual void Tap();

private:
    struct Handler {
        HandlerId id;
        unsigned events;
        UIControlHandler call;
    };
    std::vector<Handler> handlers;
    HandlerId nextHandler = 1;
    std::atomic<bool> enabled { true };
    std::atomic<bool> tracking { false };
    bool selected = false;
};

} // namespace platform
