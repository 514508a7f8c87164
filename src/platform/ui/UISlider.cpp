/*
 * Holds a float value kept inside a minimum to maximum range, and plays out a user drag as control
 * events around one value change.
 */
#include "platform/ui/UISlider.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <algorithm>
#include <cmath>

namespace platform {

const ClassInfo& UISlider::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UISlider, UIControl>("UISlider").Register();
    return info;
}

UISlider::UISlider() = default;

UISlider::UISlider(CGRect frame)
    : UIControl(frame)
{
}

float UISlider::Clamp(float value) const
{
    // NaN becomes the minimum. With maximum below minimum, the minimum is both bounds: min 5, max
    // 2 pins every value to 5.
    if (std::isnan(value))
        return minimum;
    return std::clamp(value, minimum, std::max(minimum, maximum));
}

void UISlider::setValue(float value, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    value = Clamp(value);
    // exchange stores the clamped value and returns the old one, so the display is marked changed
    // only on a real change.
    if (current.exchange(value) != value)
        DisplayChanged();
}

void UISlider::setMinimumValue(float value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    minimum = value;
    // Re-clamps the current value into the new range.
    setValue(current.load());
}

void UISlider::setMaximumValue(float value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    maximum = value;
    setValue(current.load());
}

void UISlider::Drag(float value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    sendActionsForControlEvents(UIControlEventTouchDown);
    SetTracking(true);
    setValue(value);
    if (continuous)
        sendActionsForControlEvents(UIControlEventValueChanged);
    SetTracking(false);
    if (!continuous)
        sendActionsForControlEvents(UIControlEventValueChanged);
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}

} // namespace platform
