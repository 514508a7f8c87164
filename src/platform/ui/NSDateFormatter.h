#pragma once

#include "platform/foundation/Date.h"

#include <string>

namespace platform {

enum NSDateFormatterStyle : int {
    NSDateFormatterNoStyle = 0,
    NSDateFormatterShortStyle = 1,
    NSDateFormatterMediumStyle = 2,
};

// Texts of dates in the foundation's fixed formats: the date part by dateStyle, then the time
// part (short) by timeStyle, separated by a space. Any thread, one formatter at a time.
class NSDateFormatter {
public:
    NSDateFormatterStyle dateStyle() const { return dateFormat; }
    void setDateStyle(NSDateFormatterStyle style) { dateFormat = style; }
    NSDateFormatterStyle timeStyle() const { return timeFormat; }
    void setTimeStyle(NSDateFormatterStyle style) { timeFormat = style; }

    std::string stringFromDate(Date date) const;

private:
    NSDateFormatterStyle dateFormat = NSDateFormatterNoStyle;
    NSDateFormatterStyle timeFormat = NSDateFormatterNoStyle;
};

} // namespace platform
