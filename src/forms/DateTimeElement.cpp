/*
 * Rows that show a date, a time or both, and let the user change the value on a picker screen. A
 * tap makes a MyViewController that holds a weak link back to the element and has a fresh picker
 * in its view. When that screen disappears, it copies the picker's instant into SelectedDate, and
 * the next MakeCell turns that into DetailText. DateElement and TimeElement change the picker mode
 * and the text; DateElement also changes the date style.
 */
#include "forms/DateTimeElement.h"

#include "forms/DialogViewController.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/UIColor.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

constexpr const char* DateTimeSeparator = " ";
constexpr const char* ConsoleSeparator = " | ";
// Room the picker leaves below it for the bars.
constexpr double PickerBottomGap = 84;

} // namespace

DateTimeElement::DateTimeElement(std::optional<std::string> caption, Date date)
    : TextElement(std::move(caption))
    , dateFormatter(std::make_unique<NSDateFormatter>())
    , SelectedDate(date)
{
    dateFormatter->setDateStyle(NSDateFormatterShortStyle);
    CaptionAlignment = 0;
    // The variants make their own text again once they are constructed.
    DetailText = DateTimeElement::DateText(date);
}

std::string DateTimeElement::DateText(Date date)
{
    return dateFormatter->stringFromDate(date) + DateTimeSeparator + ShortTimeText(date);
}

std::shared_ptr<UIDatePicker> DateTimeElement::MakeDatePicker()
{
    auto picker = std::make_shared<UIDatePicker>(CGRect {});
    picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    picker->setDatePickerMode(UIDatePickerModeDate);
    return picker;
}

CGRect DateTimeElement::PickerFrame(CGSize pickerSize)
{
    CGRect application = UIScreen::mainScreen().applicationFrame();
    // Example: an application frame 460 high and a picker 320 by 216 give y = 460 - 84 - 216 =
    // 160, so the frame is 320 wide and 216 high at the left edge.
    return CGRectMake(0, application.size.height - PickerBottomGap - pickerSize.height,
        pickerSize.width, pickerSize.height);
}

std::shared_ptr<UITableViewCell> DateTimeElement::MakeCell(const Ref<UITableView>& tableView)
{
    // The text is recomputed for each cell so that a date picked since the last display shows up;
    // the virtual DateText chooses the variant's format.
    DetailText = DateText(SelectedDate);
    return TextElement::MakeCell(tableView);
}

void DateTimeElement::OnRowSelected(
    DialogViewController& dialog, const Ref<UITableView>&, const NSIndexPath&)
{
    // The screen gets only a weak pointer, so an open picker screen does not keep the element
    // alive; shared_from_this needs the element to be held by a shared_ptr.
    auto screen = std::make_shared<MyViewController>(
        std::static_pointer_cast<DateTimeElement>(shared_from_this()));
    // Each tap makes a new picker and replaces the element's earlier one; the virtual
    // MakeDatePicker sets the variant's mode.
    datePicker = MakeDatePicker();
    // The picker opens on its own default, now, not on SelectedDate.
    CGSize size = datePicker->sizeThatFits(CGSize {});
    datePicker->setFrame(PickerFrame(size));
    Ref<UIView> view = screen->view();
    view->setBackgroundColor(UIColor::pickerBackgroundColor());
    view->addSubview(datePicker);
    dialog.ShowController(screen);
}

void DateTimeElement::Release(bool disposing)
{
    // Only a disposing release drops the formatter and the picker; otherwise nothing is freed.
    if (!disposing)
        return;
    dateFormatter = nullptr;
    datePicker = nullptr;
}

DateTimeElement::MyViewController::MyViewController(std::weak_ptr<DateTimeElement> owner)
    : owner(std::move(owner))
{
}

const ClassInfo& DateTimeElement::MyViewController::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<MyViewController, UIViewController>("DateTimeElement+MyViewController")
              .NoFactory()
              .Selector("viewWillDisappear:", &MyViewController::viewWillDisappear)
              .Register();
    return info;
}

void DateTimeElement::MyViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // Our instants carry no zone: the picked one is already the universal instant.
    auto element = owner.lock();
    // When the element is gone, or it never made a picker, SelectedDate keeps its value.
    if (element && element->datePicker)
        element->SelectedDate = element->datePicker->date();
}

DateElement::DateElement(std::optional<std::string> caption, Date date)
    : DateTimeElement(std::move(caption), date)
{
    DetailText = DateText(date);
    dateFormatter->setDateStyle(NSDateFormatterMediumStyle);
}

std::string DateElement::DateText(Date date) { return dateFormatter->stringFromDate(date); }

std::shared_ptr<UIDatePicker> DateElement::MakeDatePicker()
{
    auto picker = DateTimeElement::MakeDatePicker();
    picker->setDatePickerMode(UIDatePickerModeDate);
    return picker;
}

TimeElement::TimeElement(std::optional<std::string> caption, Date date)
    : DateTimeElement(std::move(caption), date)
{
    DetailText = DateText(date);
}

std::string TimeElement::DateText(Date date)
{
    std::string time = ShortTimeText(date);
    // Only the time is returned; the console line adds the short date after a separator.
    ConsoleLine(time + ConsoleSeparator + ShortDateText(date));
    return time;
}

std::shared_ptr<UIDatePicker> TimeElement::MakeDatePicker()
{
    auto picker = DateTimeElement::MakeDatePicker();
    picker->setDatePickerMode(UIDatePickerModeTime);
    return picker;
}
