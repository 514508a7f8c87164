#include "platform/ui/NSDateFormatter.h"

namespace platform {

std::string NSDateFormatter::stringFromDate(Date date) const
{
    std::string text;
    if (dateFormat == NSDateFormatterShortStyle)
        text = ShortDateText(date);
    else if (dateFormat == NSDateFormatterMediumStyle)
        text = MediumDateText(date);
    // The foundation has one time format; any time style uses it.
    if (timeFormat != NSDateFormatterNoStyle) {
        if (!text.empty())
            text += ' ';
        text += ShortTimeText(date);
    }
    return text;
}

} // namespace platform
