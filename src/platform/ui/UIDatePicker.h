#pragma once

#include "platform/foundation/Date.h"
#include "platform/ui/UIControl.h"

namespace platform {

enum UIDatePickerMode : int {
    UIDatePickerModeTime = 0,
    UIDatePickerModeDate = 1,
    UIDatePickerModeDateAndTime = 2,
};

// Picks a date or a time of day. It opens on the moment it was made.
class UIDatePicker : public UIControl {
    CALYXO_OBJECT
public:
    UIDatePicker();
    explicit UIDatePicker(CGRect frame);

    UIDatePickerMode datePickerMode() const { return mode; }
    void setDatePickerMode(UIDatePickerMode mode);
    Date date() const { return picked; }
    // Raises no event (only the user's picks do).
    void setDate(Date date, bool animated = false);

    // The picker's natural size, whatever size asks.
    CGSize sizeThatFits(CGSize size) const override;

    // The user picks a date: value-changed follows.
    void Pick(Date date);

    std::optional<std::string> DisplayedText() const override;

private:
    UIDatePickerMode mode = UIDatePickerModeDateAndTime;
    Date picked = Date::Now();
};

} // namespace platform
