/*
 * Drives the three date rows (date and time, date only, time only) through a form shown by
 * InputFormFixture. The tests run in a zone nine hours ahead of UTC, so the local and UTC dates of
 * the test instant differ. The Kinds table pairs each row's factory with the text its cell should
 * show and the mode its picker should open in, and the looped tests walk that table. Work on rows
 * and views goes through driver.Run, and Settle follows taps and back presses so navigation has
 * finished before the next check.
 */
#include "InputFormFixture.h"

#include "forms/DateTimeElement.h"
#include "platform/foundation/Date.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>

using namespace platform;

namespace {

// A zone nine hours ahead of UTC that needs no zone files: the local date of the instant below
// is a day later than its UTC date.
constexpr const char* AheadZone = "XST-9";
// 20:30 UTC on the 7th is 05:30 on the 8th in the ahead zone, so any date text shows whether the
// local conversion was made.
Date EveningOfSeventhMarchUtc() { return Date::FromUtc({ 2024, 3, 7, 20, 30, 15, 0 }); }
// Noon UTC is 21:00 on the same local day. It is the instant picked in the picker, distinct from
// the starting value.
Date NoonOfFirstMayUtc() { return Date::FromUtc({ 2031, 5, 1, 12, 0, 0, 0 }); }

class DateTimeElementTest : public InputFormFixture {
protected:
    void SetUp() override
    {
        InputFormFixture::SetUp();
        // Both run after the fixture's own setup. tzset makes the C library reread TZ, so every
        // later formatter call uses the ahead zone.
        setenv("TZ", AheadZone, 1);
        tzset();
    }

    // Reads the row's detail label inside driver.Run. A cell without a detail label gives nullopt,
    // so a missing label fails the comparison instead of being dereferenced.
    std::optional<std::string> DetailOnScreen(int row)
    {
        Ref<UITableViewCell> cell = Cell(row);
        return driver.Run([&] {
            Ref<UILabel> detail = cell->detailTextLabel();
            return detail ? detail->text() : std::nullopt;
        });
    }
};

struct Kind {
    const char* name;
    std::function<std::shared_ptr<DateTimeElement>(Date)> make;
    // The row's text once its cell is made, and the picker's mode.
    std::function<std::string(Date)> text;
    // The date-and-time row opens its picker in date mode, as its entry below records, not in a
    // combined mode.
    UIDatePickerMode mode;
};

// Built once on first use and kept for the process. Each lambda takes only the instant it is
// given, so the table holds no state of any one test.
const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds {
        { "date and time",
            [](Date d) { return std::make_shared<DateTimeElement>("When", d); },
            [](Date d) { return ShortDateText(d) + " " + ShortTimeText(d); }, UIDatePickerModeDate },
        { "date", [](Date d) { return std::make_shared<DateElement>("Day", d); },
            [](Date d) { return MediumDateText(d); }, UIDatePickerModeDate },
        { "time", [](Date d) { return std::make_shared<TimeElement>("At", d); },
            [](Date d) { return ShortTimeText(d); }, UIDatePickerModeTime },
    };
    return kinds;
}

// Each kind is shown alone and dismissed before the next, so row 0 is always the kind being
// traced.
TEST_F(DateTimeElementTest, TheRowShowsTheFormattersTextInLocalTime)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        auto element = driver.Run([&] { return kind.make(EveningOfSeventhMarchUtc()); });
        Show({ element });
        EXPECT_EQ(DetailOnScreen(0), kind.text(EveningOfSeventhMarchUtc()));
        Dismiss();
    }
    // The local day is the 8th, one day after the UTC one.
    EXPECT_EQ(MediumDateText(EveningOfSeventhMarchUtc()), "8 Mar 2024");
}

// The element fills DetailText in the short style when it is constructed, but its cell shows the
// medium style once the form is shown.
TEST_F(DateTimeElementTest, ADateRowIsMadeInTheShortStyleAndShownInTheMediumOne)
{
    auto element = std::make_shared<DateElement>("Day", EveningOfSeventhMarchUtc());
    EXPECT_EQ(element->DetailText, ShortDateText(EveningOfSeventhMarchUtc()));
    Show({ element });
    EXPECT_EQ(DetailOnScreen(0), MediumDateText(EveningOfSeventhMarchUtc()));
}

// The constructor writes one stderr line, the short time, " | " and the short date, and each
// MakeCell call writes the same line again.
TEST_F(DateTimeElementTest, ATimeRowWritesAConsoleLineEachTimeItMakesItsText)
{
    testing::internal::CaptureStderr();
    auto element = std::make_shared<TimeElement>("At", EveningOfSeventhMarchUtc());
    std::string fromConstructor = testing::internal::GetCapturedStderr();
    std::string line = ShortTimeText(EveningOfSeventhMarchUtc()) + " | "
        + ShortDateText(EveningOfSeventhMarchUtc()) + "\n";
    EXPECT_EQ(fromConstructor, line);

    // Show already made the cell once. The capture starts afterwards, so only the explicit
    // MakeCell call is counted.
    Show({ element });
    testing::internal::CaptureStderr();
    driver.Run([&] { element->MakeCell(table); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

// The picker opens on now whatever the value, at the bottom of the application frame; going
// back stores the picked instant and the row shows it once the form comes back.
TEST_F(DateTimeElementTest, ThePickerScreenSetsTheValueWhenItGoesAway)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        auto element = driver.Run([&] { return kind.make(EveningOfSeventhMarchUtc()); });
        Show({ element });
        // Taken before the tap, so a picker date between this and Now shows the picker opened on
        // the current time rather than on the row's value.
        Date before = Date::Now();
        TapRow(0);
        driver.Settle();

        Ref<UIViewController> screen = TopScreen();
        ASSERT_TRUE(screen.As<DateTimeElement::MyViewController>());
        EXPECT_TRUE(screen->IsKindOfClass("DateTimeElement+MyViewController"));
        std::shared_ptr<UIDatePicker> picker = driver.Run([&] { return element->datePicker; });
        ASSERT_TRUE(picker);
        driver.Run([&] {
            EXPECT_EQ(picker->superview().Get(), screen->view().Get());
            EXPECT_EQ(picker->datePickerMode(), kind.mode);
            CGSize natural = picker->sizeThatFits(CGSize {});
            CGRect frame = picker->frame();
            EXPECT_EQ(frame.origin.x, 0);
            // The picker sits flush left at its natural size with its bottom edge at 460 - 84, so
            // its top is that value less its natural height.
            EXPECT_EQ(frame.origin.y, 460 - 84 - natural.height);
            EXPECT_EQ(frame.size, natural);
            EXPECT_GE(picker->date(), before);
            EXPECT_LE(picker->date(), Date::Now());
            // Nothing is stored before the screen goes away.
            EXPECT_EQ(element->SelectedDate, EveningOfSeventhMarchUtc());
            picker->Pick(NoonOfFirstMayUtc());
        });

        // Going back is what stores the picked instant. The checks below show both the element and
        // the redrawn row carry it.
        driver.PressBack(nav);
        driver.Settle();
        EXPECT_EQ(driver.Run([&] { return element->SelectedDate; }), NoonOfFirstMayUtc());
        EXPECT_EQ(DetailOnScreen(0), kind.text(NoonOfFirstMayUtc()));
        Dismiss();
    }
}

// Each tap builds a new picker, so the picker seen after the second tap is a different object.
// Release, called after both screens are gone, clears the picker and the formatter the element
// holds.
TEST_F(DateTimeElementTest, EachTapMakesANewPickerAndReleaseDropsIt)
{
    auto element = std::make_shared<DateTimeElement>("When", EveningOfSeventhMarchUtc());
    Show({ element });
    TapRow(0);
    driver.Settle();
    std::shared_ptr<UIDatePicker> first = driver.Run([&] { return element->datePicker; });
    driver.PressBack(nav);
    driver.Settle();
    TapRow(0);
    driver.Settle();
    std::shared_ptr<UIDatePicker> second = driver.Run([&] { return element->datePicker; });
    EXPECT_NE(first, second);
    driver.PressBack(nav);
    driver.Settle();
    driver.Run([&] {
        element->Release();
        EXPECT_FALSE(element->datePicker);
        EXPECT_FALSE(element->dateFormatter);
    });
}

} // namespace
