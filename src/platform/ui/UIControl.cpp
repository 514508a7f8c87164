/*
 * Holds the event handlers and the enabled and selected flags for controls. Each handler is kept
 * with its event mask and an id. Sending events picks out every handler whose mask shares a bit
 * with the events and runs each through the dispatcher. A tap is two separate sends, touch-down
 * then touch-up-inside.
 */
#include "platform/ui/UIControl.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <algorithm>

namespace platform {

const ClassInfo& UIControl::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIControl, UIView>("UIControl").Register();
    return info;
}

UIControl::UIControl() = default;

UIControl::UIControl(CGRect frame)
    : UIView(frame)
{
}

UIControl::HandlerId UIControl::AddHandler(unsigned events, UIControlHandler handler)
{
    CALYXO_ASSERT_MAIN_THREAD();
    HandlerId id = nextHandler++;
    handlers.push_back(Handler { id, events, std::move(handler) });
    return id;
}

void UIControl::RemoveHandler(HandlerId id)
{
    CALYXO_ASSERT_MAIN_THREAD();
    std::erase_if(handlers, [id](const Handler& h) { return h.id == id; });
}

void UIControl::sendActionsForControlEvents(unsigned events)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    // A handler may add or remove handlers; the ones present when the event came all run.
    std::vector<Handler> current;
    for (const Handler& h : handlers) {
        // Any shared bit is a match. A handler added for UIControlEventAllEditingEvents (0xF0000)
        // gets editing-changed (0x20000), because 0x20000 & 0xF0000 is nonzero.
        if (h.events & events)
            current.push_back(h);
    }
    // With no match, no sender reference is taken and nothing is dispatched.
    if (current.empty())
        return;
    auto self = SharedAs<UIControl>();
    for (const Handler& h : current)
        uidetail::Dispatch("control event handler", [&] { h.call(self); });
}

void UIControl::setEnabled(bool value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Only a real flip marks the display changed.
    if (enabled.exchange(value) != value)
        DisplayChanged();
}

void UIControl::setSelected(bool value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (selected == value)
        return;
    selected = value;
    DisplayChanged();
}

void UIControl::Tap()
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Each send checks the enabled flag on its own. A touch-down handler that disables the control
    // therefore stops the touch-up-inside send.
    sendActionsForControlEvents(UIControlEventTouchDown);
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}

} // namespace platform
