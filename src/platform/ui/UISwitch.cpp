/*
 * Implements a two-state control whose state changes two ways: setOn stores the new state and
 * redraws without raising any event, while Tap (only when enabled) raises touch-down, flips the
 * state through setOn, then raises value-changed and touch-up-inside, in that order.
 */
#include "platform/ui/UISwitch.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <algorithm>
#include <cmath>

namespace platform {

const ClassInfo& UISwitch::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UISwitch, UIControl>("UISwitch").Register();
    return info;
}

UISwitch::UISwitch() = default;

UISwitch::UISwitch(CGRect frame)
    : UIControl(frame)
{
}

CGSize UISwitch::sizeThatFits(CGSize) const
{
    // Example: a frame 40 high draws at 28 high and ceil(50.4) = 51 wide; a frame 20 high gives 36
    // by 20.
    double h = std::min(frame().size.height, 28.0);
    return CGSizeMake(std::ceil(h * 1.8), h);
}

void UISwitch::setOn(bool value, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // An unchanged value returns early, so no redraw is requested.
    if (value == on)
        return;
    on = value;
    DisplayChanged();
}

void UISwitch::Tap()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    sendActionsForControlEvents(UIControlEventTouchDown);
    setOn(!on);
    sendActionsForControlEvents(UIControlEventValueChanged);
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}

} // namespace platform
