#pragma once

#include "forms/TextElement.h"
#include "platform/foundation/Date.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/NSDateFormatter.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

// A row showing a date and time; tapping it opens a screen with a picker, and the instant picked
// there becomes SelectedDate when the screen goes away. The row shows the new value the next
// time its cell is made. Main thread.
class DateTimeElement : public TextElement {
public:
    DateTimeElement(std::optional<std::string> caption, platform::Date date);

    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void Release(bool disposing) override;
    using FormElement::Release;

    virtual std::shared_ptr<platform::UIDatePicker> MakeDatePicker();
    virtual std::string DateText(platform::Date date);

    // The picker's frame: at the bottom of the application frame, clear of the bars.
    static platform::CGRect PickerFrame(platform::CGSize pickerSize);

    // The picker's screen: hands the picked instant to its element when it goes away.
    class MyViewController : public platform::UIViewController {
        CALYXO_OBJECT
    public:
        explicit MyViewController(std::weak_ptr<DateTimeElement> owner);
        void viewWillDisappear(bool animated) override;

    private:
        std::weak_ptr<DateTimeElement> owner;
    };

    std::shared_ptr<platform::UIDatePicker> datePicker;
    std::unique_ptr<platform::NSDateFormatter> dateFormatter;
    platform::Date SelectedDate;
};

// The date only, in the medium style.
class DateElement : public DateTimeElement {
public:
    DateElement(std::optional<std::string> caption, platform::Date date);

    std::shared_ptr<platform::UIDatePicker> MakeDatePicker() override;
    std::string DateText(platform::Date date) override;
};

// The time of day only. Each text it makes is also written as a console line.
class TimeElement : public DateTimeElement {
public:
    TimeElement(std::optional<std::string> caption, platform::Date date);

    std::shared_ptr<platform::UIDatePicker> MakeDatePicker() override;
    std::string DateText(platform::Date date) override;
};
