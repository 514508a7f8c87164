/*
 * Tests form row elements (switch, slider, text, multiline, radio, checkbox and icon caption) by
 * building them into a form table and checking cell layout, model write-back and failures. Most
 * tests build a one-section form, display it with Show on the FormScreen fixture, fetch cells with
 * Cell, and read or act on UI objects inside driver.Run, which returns the lambda's result to the
 * test. Other tests call MakeCell or RowHeight directly on a fresh grouped 320 by 480 table that
 * is never shown, so failures and measurements are checked without a displayed form. RadioFixture
 * adds a radio-choice form builder and an activation counter shared by all of its rows.
 */
#include "FormTestSupport.h"

#include "forms/CheckboxElement.h"
#include "forms/IconCaptionElement.h"
#include "forms/MultilineTextElement.h"
#include "forms/RadioChoiceGroup.h"
#include "forms/RadioElement.h"
#include "forms/SliderElement.h"
#include "forms/SwitchElement.h"
#include "forms/TextElement.h"
#include "platform/foundation/Failure.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

using FormElementTest = FormScreen;

// Looks up a view in the cell's content view by tag; in these tests tag 1 holds the element's
// control and tag 2 the slider's value label.
Ref<UIView> Tagged(const Ref<UITableViewCell>& cell, int tag)
{
    return cell->contentView()->viewWithTag(tag);
}

TEST_F(FormElementTest, ASwitchRowShowsItsStateAndWritesEveryFlipBack)
{
    auto element = std::make_shared<SwitchElement>("Shuffle", true);
    Show(OneSectionForm({ element }));
    Ref<UITableViewCell> cell = Cell(0);
    // The switch is found through its tag and must be the very object the element keeps in
    // switchControl.
    auto control = driver.Run([&] { return Tagged(cell, 1).As<UISwitch>(); });
    ASSERT_TRUE(control);
    EXPECT_EQ(control.Get(), element->switchControl.get());
    EXPECT_TRUE(driver.Run([&] { return control->isOn(); }));
    CGRect frame = driver.Run([&] { return control->frame(); });
    // The switch's right edge is the content width minus TextMargin; with a content width of 300
    // and a margin of 10, the edge would be at 290.
    EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width, driver.Run([&] {
        return cell->contentView()->frame().size.width;
    }) - UITableViewCell::TextMargin)
        << "at the row's trailing margin";
    EXPECT_EQ(frame.origin.y, 8);
    // Asking the switch for the size that fits its own frame size must give that same size back,
    // so no stretching or squeezing was applied.
    EXPECT_EQ(frame.size, driver.Run([&] { return control->sizeThatFits(frame.size); }))
        << "as wide as it draws";
    EXPECT_EQ(driver.Text(cell->textLabel()), "Shuffle");
    EXPECT_EQ(element->SummaryText(), std::string(SwitchElement::OnText));

    // Each tap flips the model and the summary text; the second tap checks that write-back happens
    // on every flip and not only on the first.
    driver.Tap(control);
    EXPECT_FALSE(element->IsOn);
    EXPECT_EQ(element->SummaryText(), std::string(SwitchElement::OffText));
    driver.Tap(control);
    EXPECT_TRUE(element->IsOn);
}

TEST_F(FormElementTest, AControlMovesToTheLatestCellAndIsMadeAgainAfterRelease)
{
    auto element = std::make_shared<SwitchElement>("Repeat", false);
    Show(OneSectionForm({ element }));
    // Two cells are made for one element in a single run, so the same switch control is placed
    // twice.
    driver.Run([&] {
        auto first = element->MakeCell(table);
        auto second = element->MakeCell(table);
        // Making the second cell takes the single control out of the first cell, which is left
        // with nothing at tag 1.
        EXPECT_EQ(first->contentView()->viewWithTag(1).Get(), nullptr);
        EXPECT_EQ(second->contentView()->viewWithTag(1).Get(), element->switchControl.get());

        auto kept = element->switchControl;
        // After Release the element holds no control, and the next MakeCell builds a new one whose
        // state comes from IsOn as set while released.
        element->Release();
        EXPECT_EQ(element->switchControl, nullptr);
        element->IsOn = true;
        element->MakeCell(table);
        EXPECT_NE(element->switchControl, kept);
        EXPECT_TRUE(element->switchControl->isOn());
    });
}

TEST_F(FormElementTest, AControlLeftInACellAfterItsElementIsGoneChangesNothing)
{
    auto element = std::make_shared<SwitchElement>("Repeat", false);
    auto control = driver.Run([&] {
        auto section = std::make_shared<FormSection>();
        section->AddRow(element);
        auto root = std::make_shared<FormRoot>("Form");
        root->AddSection(section);
        // The controller is only loaded through view() so that FormTable exists; it is never shown
        // on screen.
        auto dialogOnly = std::make_shared<DialogViewController>(root);
        dialogOnly->view();
        element->MakeCell(dialogOnly->FormTable());
        return element->switchControl;
    });
    // Drops the test's reference to the element while the control is still held, so the tap below
    // finds no element to write to.
    element.reset();
    driver.Run([&] { control->Tap(); });
    // The switch itself still toggles from off to on; the test only requires that the tap neither
    // fails nor needs the element.
    EXPECT_TRUE(driver.Run([&] { return control->isOn(); }));
}

TEST_F(FormElementTest, ASliderRowSizesItsLabelForTheWidestValueAndFollowsTheThumb)
{
    auto element = std::make_shared<SliderElement>(0, 42.25f);
    element->Minimum = 0;
    element->Maximum = 100;
    element->Decimals = 1;
    Show(OneSectionForm({ element }));
    Ref<UITableViewCell> cell = Cell(0);

    auto label = driver.Run([&] { return Tagged(cell, 2).As<UILabel>(); });
    auto slider = driver.Run([&] { return Tagged(cell, 1).As<UISlider>(); });
    ASSERT_TRUE(label);
    ASSERT_TRUE(slider);
    EXPECT_EQ(driver.Text(label), "42.2"); // a half goes to the even neighbour

    // The expected label size comes from measuring "100.1" and "-0.1", one decimal step beyond
    // each bound, and taking the wider, so the label keeps one width for every value.
    CGSize widest = driver.Run([] {
        UILabel probe;
        probe.setText("100.1");
        CGSize high = probe.sizeThatFits(CGSizeMake(1, 1));
        probe.setText("-0.1");
        CGSize low = probe.sizeThatFits(CGSizeMake(1, 1));
        return low.width >= high.width ? low : high;
    });
    // The value at the row's trailing margin, the slider up to it.
    CGRect labelFrame = driver.Run([&] { return label->frame(); });
    CGFloat trailing = driver.Run([&] { return cell->contentView()->frame().size.width; })
        - UITableViewCell::TextMargin;
    // The label ends at the trailing margin, 12 points down, with the measured widest size.
    EXPECT_EQ(labelFrame, CGRectMake(trailing - widest.width, 12, widest.width, widest.height));
    EXPECT_EQ(driver.Run([&] { return label->textAlignment(); }), UITextAlignmentRight);
    // The slider spans from x 10 to 10 points before the label, 7 high; with a trailing edge of
    // 290 and a widest width of 40 it would be 230 wide.
    EXPECT_EQ(driver.Run([&] { return slider->frame(); }),
        CGRectMake(10, 12, trailing - widest.width - 10 - 10, 7));
    EXPECT_EQ(driver.Run([&] { return slider->maximumValue(); }), 100.0f);
    // A slider row puts no caption in the cell's text label.
    EXPECT_EQ(cell->textLabel()->text(), std::nullopt);

    // Dragging stores the exact value in Position, while the label rounds to Decimals: 12.75
    // becomes "12.8", since 8 is the even neighbour.
    driver.Run([&] { slider->Drag(12.75f); });
    EXPECT_EQ(element->Position, 12.75f);
    EXPECT_EQ(driver.Text(label), "12.8");
    // The summary shows the unrounded position rather than the label's rounded text.
    EXPECT_EQ(element->SummaryText(), "12.75");
    // The label frame stays put after the text changes because its width was fixed from the widest
    // value.
    EXPECT_EQ(driver.Run([&] { return label->frame(); }), labelFrame);
}

TEST_F(FormElementTest, ASliderWithTooManyDecimalsFailsWhenItsCellIsMade)
{
    auto element = std::make_shared<SliderElement>(16, 0.5f);
    auto root = OneSectionForm({ element });
    driver.Run([&] {
        auto table
            = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
        try {
            // The failure comes from MakeCell, not from the constructor, so the element itself can
            // be built and added to a form.
            element->MakeCell(table);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::ArgumentOutOfRange);
        }
    });
}

// One row of expectations for a text element's new cell: whether it has detail text or an action,
// and the cell style and selection style that should follow.
struct TextCase {
    const char* name;
    std::optional<std::string> detail;
    bool withAction;
    UITableViewCellStyle style;
    UITableViewCellSelectionStyle selection;
};

TEST_F(FormElementTest, ATextRowsNewCellFollowsItsDetailAndActions)
{
    const std::vector<TextCase> cases = {
        { "caption only", std::nullopt, false, UITableViewCellStyleDefault,
            UITableViewCellSelectionStyleNone },
        { "with detail", "3 files", false, UITableViewCellStyleValue1,
            UITableViewCellSelectionStyleNone },
        { "with action", std::nullopt, true, UITableViewCellStyleDefault,
            UITableViewCellSelectionStyleBlue },
    };
    driver.Run([&] {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh element and a fresh unshown table for each case keep any cell from being
            // reused between cases.
            auto element = std::make_shared<TextElement>("Cache", c.detail);
            // Registering even an empty action is enough to make the row selectable with blue
            // selection.
            if (c.withAction)
                element->AddActivated([] {});
            auto table = std::make_shared<UITableView>(
                CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
            auto cell = element->MakeCell(table);
            // Every case shares the same reuse key, whatever its style, so a text cell of either
            // style can be reused for any text row.
            EXPECT_EQ(cell->reuseIdentifier(), std::string(TextElement::CellKey));
            EXPECT_EQ(cell->style(), c.style);
            EXPECT_EQ(cell->selectionStyle(), c.selection);
            EXPECT_EQ(cell->textLabel()->text(), "Cache");
            if (c.detail) {
                EXPECT_EQ(cell->detailTextLabel()->text(), c.detail);
            }
        }
    });
}

TEST_F(FormElementTest, AReusedPlainCellShowsNoDetailAndAReusedDetailCellIsEmptied)
{
    auto plain = std::make_shared<TextElement>("Plain");
    auto section = std::make_shared<FormSection>();
    section->AddRow(plain);
    auto root = std::make_shared<FormRoot>("Form");
    root->AddSection(section);
    Show(root);

    auto detailed = std::make_shared<TextElement>("Detailed", "value");
    driver.Run([&] {
        // Removing and adding in one run lets the table reuse the plain row's Default-style cell
        // for the detailed row.
        section->RemoveRows(0, 1);
        section->AddRow(detailed);
    });
    Ref<UITableViewCell> cell = Cell(0);
    // The reused cell keeps its Default style, so the detailed row's caption shows but its detail
    // has no label to show in.
    EXPECT_EQ(cell->style(), UITableViewCellStyleDefault);
    EXPECT_EQ(driver.Text(cell->textLabel()), "Detailed");

    auto blank = std::make_shared<TextElement>("Blank");
    driver.Run([&] {
        // A detail row is added at index 1 and then replaced by a plain row, so the plain row can
        // get a reused Value1 cell.
        section->AddRow(std::make_shared<TextElement>("B", "value"));
        section->RemoveRows(1, 1);
        section->AddRow(blank);
    });
    Ref<UITableViewCell> reused = Cell(1);
    EXPECT_EQ(reused->style(), UITableViewCellStyleValue1);
    // The reused Value1 cell keeps its style, but its leftover detail text is emptied rather than
    // showing the old "value".
    EXPECT_EQ(driver.Text(reused->detailTextLabel()), "");
}

TEST_F(FormElementTest, TappingATextRowRaisesItsActionsAndAlwaysDeselects)
{
    int raised = 0;
    auto quiet = std::make_shared<TextElement>("Quiet");
    // The action given to the constructor and the one added later both run once per tap; weights
    // of 1 and 10 make the total 11 show which ones ran.
    auto active = std::make_shared<TextElement>("Active", [&] { ++raised; });
    active->AddActivated([&] { raised += 10; });
    Show(OneSectionForm({ quiet, active }));

    TapRow(0);
    EXPECT_EQ(raised, 0);
    // No row stays selected after a tap, whether the row has actions or not.
    EXPECT_FALSE(driver.Run([&] { return table->indexPathForSelectedRow(); }));
    TapRow(1);
    EXPECT_EQ(raised, 11);
    EXPECT_FALSE(driver.Run([&] { return table->indexPathForSelectedRow(); }));
}

TEST_F(FormElementTest, AMultilineRowWrapsItsCaptionAndGrowsWithIt)
{
    auto shortRow = std::make_shared<MultilineTextElement>("Short");
    auto longRow = std::make_shared<MultilineTextElement>(
        "A caption long enough to need several lines of the grouped row's width to be read whole");
    auto table = driver.Run([] {
        return std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
    });
    driver.Run([&] {
        UIFontRef font = UIFont::fontWithName("Sans", 17);
        for (const auto& row : { shortRow, longRow }) {
            // The expected height measures the caption in 17-point Sans at width 280 with
            // unbounded height (the float maximum) and word wrapping, then adds 10.
            CGSize measured = sizeWithFont(
                row->Caption, font, CGSizeMake(280, 3.40282347e38), UILineBreakModeWordWrap);
            EXPECT_EQ(row->RowHeight(table, {}), static_cast<float>(measured.height + 10));
        }
        // Long row minus 10 must exceed twice the short row minus 10, so the long caption's text
        // measures more than twice the short one's.
        EXPECT_GT(longRow->RowHeight(table, {}), 2 * shortRow->RowHeight(table, {}) - 10);

        auto cell = longRow->MakeCell(table);
        // Zero lines lets the label take as many lines as the caption needs.
        EXPECT_EQ(cell->textLabel()->numberOfLines(), 0);
        EXPECT_EQ(cell->textLabel()->lineBreakMode(), UILineBreakModeWordWrap);

        // A row with no caption has nothing to measure, and RowHeight fails with ArgumentNone.
        auto none = std::make_shared<MultilineTextElement>(std::nullopt);
        try {
            none->RowHeight(table, {});
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::ArgumentNone);
        }
    });
}

// Fixture for radio rows: the root's RadioChoiceGroup holds the selected index, and every row adds
// to the shared activated counter.
struct RadioFixture : FormScreen {
    std::vector<std::shared_ptr<RadioElement>> radios;
    std::shared_ptr<FormRoot> root;
    int activated = 0;

    // Builds rows named "Choice 0" to "Choice count-1" under one section and shows the form;
    // radios is appended to, so the fixture expects one call per test.
    void ShowChoices(int count, int selected)
    {
        root = std::make_shared<FormRoot>("Slot", std::make_shared<RadioChoiceGroup>(selected));
        auto section = std::make_shared<FormSection>();
        for (int i = 0; i < count; ++i) {
            auto radio = std::make_shared<RadioElement>("Choice " + std::to_string(i));
            radio->AddActivated([this] { ++activated; });
            radios.push_back(radio);
            section->AddRow(radio);
        }
        root->AddSection(section);
        Show(root);
    }

    // Reads the accessory of the cell at the given row of section 0.
    UITableViewCellAccessoryType Accessory(int row)
    {
        return driver.Run([&] {
            return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))
                ->accessoryType();
        });
    }
};

TEST_F(RadioFixture, TappingAChoiceMovesTheCheckmarkAndTappingItAgainChangesNothing)
{
    ShowChoices(3, 1);
    EXPECT_EQ(Accessory(0), UITableViewCellAccessoryNone);
    EXPECT_EQ(Accessory(1), UITableViewCellAccessoryCheckmark);

    // Tapping another row moves the root's selection and the checkmark, and raises that row's
    // action once.
    TapRow(2);
    EXPECT_EQ(root->SelectedChoice(), 2);
    EXPECT_EQ(Accessory(1), UITableViewCellAccessoryNone);
    EXPECT_EQ(Accessory(2), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(activated, 1);

    // Tapping the selected row again leaves the choice and checkmark as they were but still raises
    // its action, and the row is deselected afterwards.
    TapRow(2);
    EXPECT_EQ(root->SelectedChoice(), 2);
    EXPECT_EQ(Accessory(2), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(activated, 2);
    EXPECT_FALSE(driver.Run([&] { return table->indexPathForSelectedRow(); }));
}

TEST_F(RadioFixture, AChoiceScrolledOffScreenShowsTheNewStateWhenItComesBack)
{
    ShowChoices(30, 0);
    // With 30 rows, reaching row 29 pushes row 0 off screen, so it has no cell.
    TapRow(29); // scrolls row 0 off screen first
    ASSERT_FALSE(Cell(0));
    EXPECT_EQ(root->SelectedChoice(), 29);
    driver.Run([&] {
        table->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionTop, false);
    });
    // Row 0 gets a new cell when scrolled back, and that cell must show the selection as it now
    // stands, with no checkmark.
    EXPECT_EQ(Accessory(0), UITableViewCellAccessoryNone);
}

TEST_F(FormElementTest, ARadioRowOutsideARadioChoiceListFails)
{
    driver.Run([&] {
        auto table
            = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);

        // A radio row in a form whose group is a plain ChoiceGroup rather than a RadioChoiceGroup
        // fails with NoRadioGroupMessage.
        auto plainGroup = OneSectionForm(
            { std::make_shared<RadioElement>("A") }, std::make_shared<ChoiceGroup>(std::nullopt));
        try {
            plainGroup->SectionAt(0)->RowAt(0)->MakeCell(table);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), std::string(RadioElement::NoRadioGroupMessage));
        }

        // A radio row in a section that is itself a row of another section fails with InvalidCast
        // when its cell is made.
        auto outer = std::make_shared<FormSection>();
        auto inner = std::make_shared<FormSection>();
        auto radio = std::make_shared<RadioElement>("B");
        inner->AddRow(radio);
        outer->AddRow(inner);
        try {
            radio->MakeCell(table);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::InvalidCast);
        }
    });
}

TEST_F(FormElementTest, TappingACheckboxTwiceLeavesItAsItWas)
{
    auto box = std::make_shared<CheckboxElement>("Mark cached tracks", true);
    Show(OneSectionForm({ box }));
    // The cell is fetched again after each tap so every check reads the accessory as currently
    // shown.
    EXPECT_EQ(Cell(0)->accessoryType(), UITableViewCellAccessoryCheckmark);
    TapRow(0);
    EXPECT_FALSE(box->IsChecked);
    EXPECT_EQ(Cell(0)->accessoryType(), UITableViewCellAccessoryNone);
    TapRow(0);
    EXPECT_TRUE(box->IsChecked);
    EXPECT_EQ(Cell(0)->accessoryType(), UITableViewCellAccessoryCheckmark);
}

UIImageRef SolidImage(double grey)
{
    // Draws a 57 by 57, 8-bit RGBA premultiplied bitmap filled opaque with one grey level from 0
    // to 1 on all three channels; a bytes-per-row of 0 lets the context choose the row stride.
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context
        = CGBitmapContextCreate(nullptr, 57, 57, 8, 0, space, kCGImageAlphaPremultipliedLast);
    CGContextSetRGBFillColor(context, grey, grey, grey, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 57, 57));
    CGImageRef bitmap = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    CGColorSpaceRelease(space);
    return UIImage::imageWithCGImage(bitmap);
}

TEST_F(FormElementTest, AnIconRowIsNeverLowerThanAnIconAndNeedsAnIcon)
{
    driver.Run([&] {
        auto table
            = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
        UIImageRef icon = SolidImage(0.5);
        IconCaptionElement small(icon, "Short");
        // A one-line caption gives 63, the floor that keeps the row from being lower than the
        // icon.
        EXPECT_EQ(small.RowHeight(table, {}), 63.0f);

        IconCaptionElement tall(icon, "A caption that is long enough to wrap over many lines");
        tall.CaptionLineBreak = UILineBreakModeWordWrap;
        tall.SetTextFont(UIFont::fontWithName("Sans", 40));
        CGSize measured = sizeWithFont(
            tall.Caption, tall.TextFont(), CGSizeMake(280, 3.40282347e38), UILineBreakModeWordWrap);
        // Guards that the 40-point wrapped caption really measures above the floor, so the next
        // check tests the measured path rather than the floor.
        ASSERT_GT(measured.height + 10, 63);
        EXPECT_EQ(tall.RowHeight(table, {}), static_cast<float>(measured.height + 10));

        // The default cell shows the icon and a single 17-point line cut off at the tail.
        auto cell = small.MakeCell(table);
        EXPECT_EQ(cell->imageView()->image(), icon);
        EXPECT_EQ(cell->textLabel()->numberOfLines(), 1);
        EXPECT_EQ(cell->textLabel()->lineBreakMode(), UILineBreakModeTailTruncation);
        EXPECT_EQ(cell->textLabel()->font()->pointSize(), 17);

        try {
            // A null icon fails in the constructor with NoIconMessage, before any cell is made.
            IconCaptionElement none(nullptr, "No icon");
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), std::string(IconCaptionElement::NoIconMessage));
        }
    });
}

TEST_F(FormElementTest, ABadgeCentresAWhiteTopTextAndABlackBottomText)
{
    UIImageRef badge = driver.Run(
        [] { return IconCaptionElement::MakeBadgeImage(SolidImage(0.5), "NEW", "42"); });
    CGImageRef pixels = badge->CGImage();
    ASSERT_EQ(CGImageGetWidth(pixels), 57u);
    ASSERT_EQ(CGImageGetHeight(pixels), 57u);

    // Extents start at values outside the image (57 and -1), so a colour that never appears leaves
    // its bottom at -1 and the ASSERT_GE below stops the test.
    int whiteTop = 57, whiteBottom = -1, blackTop = 57, blackBottom = -1;
    int blackLeft = 57, blackRight = -1;
    for (int y = 0; y < 57; ++y)
        for (int x = 0; x < 57; ++x) {
            // Only the low 24 bits are compared, so alpha is ignored; the 0.5 grey background
            // counts as neither pure white nor pure black.
            std::uint32_t p = pixels->PixelAt(x, y);
            if ((p & 0xFFFFFF) == 0xFFFFFF) {
                whiteTop = std::min(whiteTop, y);
                whiteBottom = std::max(whiteBottom, y);
            }
            if ((p & 0xFFFFFF) == 0) {
                blackTop = std::min(blackTop, y);
                blackBottom = std::max(blackBottom, y);
                blackLeft = std::min(blackLeft, x);
                blackRight = std::max(blackRight, x);
            }
        }
    // Rows counted from the top: the top text sits on a baseline 11 rows down, the bottom text
    // on one 48 rows down.
    ASSERT_GE(whiteBottom, 0);
    // White text must end by row 13, close under its baseline at 11.
    EXPECT_LE(whiteBottom, 13);
    ASSERT_GE(blackBottom, 0);
    // All black pixels lie below all white ones, so the two texts do not overlap.
    EXPECT_GT(blackTop, whiteBottom);
    EXPECT_LE(blackBottom, 50);
    // The horizontal middle of the black text must lie within 2 columns of 28, the centre of
    // columns 0 to 56.
    EXPECT_NEAR((blackLeft + blackRight) / 2.0, 28, 2);
}

} // namespace
