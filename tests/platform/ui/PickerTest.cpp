/*
 * Tests the image picker, the date picker and the date formatter. ImagePickerTest presents a
 * picker modally from a screen in a window and reads the names its list shows. PickedImages
 * records what the picker hands its delegate and then dismisses the picker. The date tests set a
 * time zone nine hours ahead of UTC, so the fixed instant of 20:30:15 UTC on 7 March 2024 shows as
 * 05:30 on 8 March.
 */
#include "fixtures/TemporaryFolder.h"
#include "platform/foundation/Date.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/NSDateFormatter.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A fixed instant and a time zone nine hours ahead of UTC that needs no zone files, so that the
// local date is a day later than the UTC one.
constexpr const char* AheadZone = "XST-9";
Date EveningOfSeventhMarchUtc() { return Date::FromUtc({ 2024, 3, 7, 20, 30, 15, 0 }); }

void UseTimeZone(const char* zone)
{
    // Overwrites TZ for the whole process and calls tzset, so the C library's local time
    // conversions use the new zone.
    setenv("TZ", zone, 1);
    tzset();
}

// A whole PNG file of the given pixel size.
void WritePng(const fs::path& file, int width, int height)
{
    UIGraphicsBeginImageContext(CGSizeMake(width, height));
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // ASSERTs here leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test.
    ASSERT_TRUE(image);
    ASSERT_EQ(cairo_surface_write_to_png(image->CGImage()->Surface(), file.c_str()),
        CAIRO_STATUS_SUCCESS);
}

class PickedImages : public UIImagePickerControllerDelegate {
public:
    void didFinishPickingImage(const Ref<UIImagePickerController>& picker, const UIImageRef& image,
        const Ref<Object>& editingInfo) override
    {
        // A null image is recorded as a zero size, so a call without an image still shows up in
        // picks.
        picks.push_back(image ? image->size() : CGSize {});
        pickedBy = picker.Get();
        // Stays true once any call has had editing info.
        hadEditingInfo = hadEditingInfo || static_cast<bool>(editingInfo);
        // The picker goes once a picture is chosen.
        picker->dismissModalViewControllerAnimated(false);
    }

    std::vector<CGSize> picks;
    UIImagePickerController* pickedBy = nullptr;
    bool hadEditingInfo = false;
};

class ImagePickerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Creates the temporary home; the tests expect the picker to list the Pictures folder
        // under its path.
        folder.emplace("calyxo-picker");
        home = folder->Path();
    }
    void TearDown() override
    {
        // The window, presenter and picker are released on the driver's thread before the folder
        // is removed.
        driver.Run([&] {
            window.reset();
            presenter.reset();
            picker.reset();
        });
        folder.reset();
    }

    // Presents a picker from a screen in a window; the names its list shows.
    std::vector<std::string> Present()
    {
        return driver.Run([&] {
            window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
            presenter = std::make_shared<UIViewController>();
            window->addSubview(presenter->view().Shared());
            window->makeKeyAndVisible();
            picker = std::make_shared<UIImagePickerController>();
            picker->setDelegate(delegate);
            presenter->presentModalViewController(picker, false);
            // The picker's top controller must be a table controller whose rows are the listed
            // names; a row without text is read as an empty string.
            auto list = std::dynamic_pointer_cast<UITableViewController>(
                picker->topViewController().Shared());
            EXPECT_TRUE(list);
            table = list->tableView();
            std::vector<std::string> names;
            for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
                names.push_back(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))
                                    ->textLabel()
                                    ->text()
                                    .value_or(""));
            return names;
        });
    }

    bool Presented()
    {
        return driver.Run([&] { return static_cast<bool>(presenter->modalViewController()); });
    }

    std::optional<fixtures::TemporaryHome> folder;
    fs::path home;
    UITestDriver driver;
    std::shared_ptr<PickedImages> delegate = std::make_shared<PickedImages>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> presenter;
    std::shared_ptr<UIImagePickerController> picker;
    // Set by Present; the tests tap its rows by index.
    Ref<UITableView> table;
};

TEST_F(ImagePickerTest, ListsThePictureFilesAndHandsThePickedImageToTheDelegate)
{
    fs::path pictures = home / "Pictures";
    // A directory named like a picture and a text file must both stay out of the list.
    fs::create_directories(pictures / "folder.png");
    ASSERT_NO_FATAL_FAILURE(WritePng(pictures / "wide.png", 12, 8));
    ASSERT_NO_FATAL_FAILURE(WritePng(pictures / "Tall.PNG", 5, 9));
    std::ofstream(pictures / "broken.jpg") << "not a picture";
    std::ofstream(pictures / "notes.txt") << "not listed";

    // Picture extensions are listed in any letter case. "Tall.PNG" sorts before "broken.jpg", as
    // in byte order.
    ASSERT_EQ(Present(), (std::vector<std::string> { "Tall.PNG", "broken.jpg", "wide.png" }));
    ASSERT_TRUE(Presented());

    // A file that does not decode is not handed on, and the picker stays.
    driver.TapRow(table, NSIndexPath::indexPathForRow(1, 0));
    EXPECT_TRUE(delegate->picks.empty());
    EXPECT_TRUE(Presented());

    // Row 2 is wide.png. It is handed on at its 12 by 8 size with no editing info, after which the
    // delegate has dismissed the picker.
    driver.TapRow(table, NSIndexPath::indexPathForRow(2, 0));
    ASSERT_EQ(delegate->picks.size(), 1u);
    EXPECT_EQ(delegate->picks.front(), CGSizeMake(12, 8));
    EXPECT_EQ(delegate->pickedBy, picker.get());
    EXPECT_FALSE(delegate->hadEditingInfo);
    EXPECT_FALSE(Presented());
}

TEST_F(ImagePickerTest, WithoutAPicturesFolderTheListIsEmpty) { EXPECT_TRUE(Present().empty()); }

// Code that sets a new delegate on every use keeps it nowhere else.
TEST_F(ImagePickerTest, ThePickerKeepsItsDelegateUntilReplaced)
{
    fs::create_directories(home / "Pictures");
    ASSERT_NO_FATAL_FAILURE(WritePng(home / "Pictures" / "square.png", 4, 4));
    Present();
    std::weak_ptr<PickedImages> first = delegate;
    // From here on, the picker holds the only strong reference to the delegate.
    delegate.reset();
    driver.TapRow(table, NSIndexPath::indexPathForRow(0, 0));
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->picks, std::vector<CGSize> { CGSizeMake(4, 4) });

    // Replacing the delegate releases the first one.
    driver.Run([&] { picker->setDelegate(std::make_shared<PickedImages>()); });
    EXPECT_TRUE(first.expired());
}

TEST(DatePickers, OpenOnNowAtTheirNaturalSize)
{
    UITestDriver driver;
    driver.Run([] {
        Date before = Date::Now();
        // Made with a zero frame; its date must fall between the two readings of now taken around
        // the construction.
        auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 0, 0));
        Date after = Date::Now();
        EXPECT_LE(before, picker->date());
        EXPECT_GE(after, picker->date());
        // The natural size is 320 by 216, but asking for it leaves the frame alone until sizeToFit
        // applies it.
        EXPECT_EQ(picker->sizeThatFits(CGSizeMake(0, 0)), CGSizeMake(320, 216));
        EXPECT_EQ(picker->frame(), CGRectMake(0, 0, 0, 0)) << "asking for the size sets none";
        picker->sizeToFit();
        EXPECT_EQ(picker->frame().size, CGSizeMake(320, 216));
    });
}

TEST(DatePickers, ModesShowTheDateTheTimeOrBothAndOnlyPicksReport)
{
    UseTimeZone(AheadZone);
    UITestDriver driver;
    driver.Run([] {
        auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 0, 0));
        int changes = 0;
        picker->AddHandler(UIControlEventValueChanged, [&](const auto&) { ++changes; });
        // setDate sends no value-changed; only Pick does, and only while the picker is enabled.
        picker->setDate(EveningOfSeventhMarchUtc());
        EXPECT_EQ(changes, 0) << "setting the date is no pick";

        struct Case {
            UIDatePickerMode mode;
            const char* shown;
        };
        for (const Case& c :
            { Case { UIDatePickerModeTime, "05:30" }, Case { UIDatePickerModeDate, "8 Mar 2024" },
                Case { UIDatePickerModeDateAndTime, "8 Mar 2024 05:30" } }) {
            picker->setDatePickerMode(c.mode);
            EXPECT_EQ(picker->datePickerMode(), c.mode);
            // 20:30 UTC plus nine hours passes midnight, which gives 05:30 on 8 Mar in local time.
            EXPECT_EQ(picker->DisplayedText(), std::string(c.shown)) << c.mode;
        }

        Date picked = Date::FromUtc({ 2030, 1, 2, 3, 4, 0, 0 });
        picker->Pick(picked);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(picker->date(), picked);
        picker->setEnabled(false);
        // While disabled, a pick of a default Date neither reports nor changes the date.
        picker->Pick(Date());
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(picker->date(), picked) << "a disabled picker takes no pick";
    });
}

TEST(DateFormatters, StylesChooseTheFoundationsTextsInLocalTime)
{
    UseTimeZone(AheadZone);
    struct Case {
        NSDateFormatterStyle date;
        NSDateFormatterStyle time;
        const char* text;
    };
    // With both styles none the text is empty. The short date style gives year-month-day, and the
    // medium one gives day, short month and year.
    const Case cases[] = {
        { NSDateFormatterShortStyle, NSDateFormatterNoStyle, "2024-03-08" },
        { NSDateFormatterMediumStyle, NSDateFormatterNoStyle, "8 Mar 2024" },
        { NSDateFormatterNoStyle, NSDateFormatterShortStyle, "05:30" },
        { NSDateFormatterShortStyle, NSDateFormatterShortStyle, "2024-03-08 05:30" },
        { NSDateFormatterMediumStyle, NSDateFormatterMediumStyle, "8 Mar 2024 05:30" },
        { NSDateFormatterNoStyle, NSDateFormatterNoStyle, "" },
    };
    for (const Case& c : cases) {
        NSDateFormatter formatter;
        formatter.setDateStyle(c.date);
        formatter.setTimeStyle(c.time);
        EXPECT_EQ(formatter.stringFromDate(EveningOfSeventhMarchUtc()), c.text)
            << "date style " << c.date << ", time style " << c.time;
    }
    // The text follows the style set last.
    NSDateFormatter formatter;
    // Only the last date style set counts: short followed by medium formats as medium.
    formatter.setDateStyle(NSDateFormatterShortStyle);
    formatter.setDateStyle(NSDateFormatterMediumStyle);
    EXPECT_EQ(formatter.stringFromDate(EveningOfSeventhMarchUtc()), "8 Mar 2024");
}

} // namespace
