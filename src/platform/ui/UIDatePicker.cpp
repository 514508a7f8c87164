/*
 * Holds a date picker's mode and date. Both setters mark the display changed only on a real
 * change. Pick is the user's path: it stores a date and then raises value-changed. The displayed
 * text is built from the date according to the mode.
 */
#include "platform/ui/UIDatePicker.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

namespace {
    constexpr CGSize NaturalPickerSize = CGSizeMake(320, 216);
}

const ClassInfo& UIDatePicker::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIDatePicker, UIControl>("UIDatePicker").Register();
    return info;
}

UIDatePicker::UIDatePicker() = default;

UIDatePicker::UIDatePicker(CGRect frame)
    : UIControl(frame)
{
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == mode)
        return;
    mode = value;
    DisplayChanged();
}

void UIDatePicker::setDate(Date date, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // The same date returns early without marking the display. The animated flag is not used.
    if (date == picked)
        return;
    picked = date;
    DisplayChanged();
}

CGSize UIDatePicker::sizeThatFits(CGSize) const { return NaturalPickerSize; }

void UIDatePicker::Pick(Date date)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // A disabled picker ignores the pick and keeps its date. setDate raises nothing itself, so the
    // event comes only from the send below.
    if (!isEnabled())
        return;
    setDate(date);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

std::optional<std::string> UIDatePicker::DisplayedText() const
{
    switch (mode) {
    case UIDatePickerModeTime:
        return ShortTimeText(picked);
    case UIDatePickerModeDate:
        return MediumDateText(picked);
    case UIDatePickerModeDateAndTime:
        break;
    }
    // Date-and-time mode joins the medium date text and the short time text with one space.
    return MediumDateText(picked) + " " + ShortTimeText(picked);
}

} // namespace platform
