/*
 * Drives the screen input router against live controls and checks what each control reports back.
 * Each test builds its views inside driver.Run, so view code runs on the driver's thread. It then
 * feeds mouse, wheel and key events through one ScreenInput and reads results through further Run
 * calls. Handlers append to vectors or bump counters captured by reference, and the test body
 * compares these after the events. Every point given to the router is in window coordinates, so
 * rects from layout helpers are shifted by their view's origin before clicking.
 */
#include "TestTableSource.h"

#include "platform/render/ScreenInput.h"
#include "platform/render/ScreenLayout.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;
using namespace render_test;

namespace {

// Midpoint of a rect; for the button frame (100, 200, 120, 44) it gives (160, 222).
CGPoint Centre(CGRect r)
{
    return CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}

// A key window and the input router, both on the driver's main thread.
class Input : public ::testing::Test {
protected:
    // The window is made key and visible on the driver's thread before any test adds views to it.
    void SetUp() override
    {
        driver.Run([&] {
            window = std::make_shared<UIWindow>();
            window->makeKeyAndVisible();
        });
    }

    void Click(CGPoint at) { Click(at, at); }
    // Press and release go through one Run call; passing different points models a drag or a
    // release away from the press.
    void Click(CGPoint down, CGPoint up)
    {
        driver.Run([&] {
            input.MouseDown(down);
            input.MouseUp(up);
        });
    }

    // Adds a titled button whose TouchUpInside handler appends name to log; log is captured by
    // reference, so it must live as long as the test can still click the button.
    std::shared_ptr<UIButton> AddButton(
        CGRect frame, std::vector<std::string>& log, std::string name)
    {
        return driver.Run([&] {
            auto button = std::make_shared<UIButton>(frame);
            button->setTitle(name, UIControlStateNormal);
            button->AddHandler(
                UIControlEventTouchUpInside, [&log, name](const auto&) { log.push_back(name); });
            window->addSubview(button);
            return button;
        });
    }

    UITestDriver driver;
    std::shared_ptr<UIWindow> window;
    // The router every test feeds events to; it is only called inside driver.Run.
    render::ScreenInput input;
};

// One button click scenario: releaseOffset moves the release away from the button centre, and
// touchUpInside is how many TouchUpInside events the log must hold.
struct ClickCase {
    const char* name;
    CGPoint releaseOffset;
    bool enabled;
    bool alertShown;
    bool hiddenCover; // a hidden button lies over the one clicked
    int touchUpInside;
};

class ButtonClick : public Input, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(ButtonClick, SendsTouchUpInsideOnlyForAPressReleasedInsideAnEnabledReachableButton)
{
    const ClickCase& c = GetParam();
    std::vector<std::string> log;
    auto button = AddButton(CGRectMake(100, 200, 120, 44), log, "button");
    // The cover's frame (90, 190, 140, 64) encloses the button's frame on every side, so only its
    // being hidden lets the click reach the button; that case expects one "button" entry.
    if (c.hiddenCover) {
        auto cover = AddButton(CGRectMake(90, 190, 140, 64), log, "cover");
        driver.Run([&] { cover->setHidden(true); });
    }
    driver.Run([&] {
        button->setEnabled(c.enabled);
        // A shown alert is modal, so the button under it must get no event.
        if (c.alertShown)
            std::make_shared<UIAlertView>(std::string("Modal"), std::nullopt, nullptr,
                std::string("OK"), std::vector<std::string> {})
                ->show();
    });
    CGPoint centre = Centre(CGRectMake(100, 200, 120, 44));
    // Press at the centre (160, 222); the ReleasedOutside case releases at (160, 282), below the
    // button's bottom edge at 244.
    Click(centre, CGPointMake(centre.x + c.releaseOffset.x, centre.y + c.releaseOffset.y));
    // Expects exactly touchUpInside copies of "button"; any "cover" entry would make the
    // comparison fail.
    EXPECT_EQ(log, std::vector<std::string>(c.touchUpInside, "button"));
}

// The last lambda names each instance after its case, so a failure reports the case name instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonClick,
    ::testing::Values(ClickCase { "ReleasedInside", { 0, 0 }, true, false, false, 1 },
        ClickCase { "ReleasedOutside", { 0, 60 }, true, false, false, 0 },
        ClickCase { "Disabled", { 0, 0 }, false, false, false, 0 },
        ClickCase { "UnderAModalAlert", { 0, 0 }, true, true, false, 0 },
        ClickCase { "UnderAHiddenButton", { 0, 0 }, true, false, true, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, SliderFollowsTheDragWhileTrackingAndReportsTheRelease)
{
    std::vector<std::string> log;
    auto slider = driver.Run([&] {
        auto s = std::make_shared<UISlider>(CGRectMake(20, 100, 280, 30));
        // Each handler records whether the slider was still tracking when it fired.
        s->AddHandler(UIControlEventValueChanged, [&log](const std::shared_ptr<UIControl>& c) {
            log.push_back(c->isTracking() ? "changed tracking" : "changed");
        });
        s->AddHandler(UIControlEventTouchUpInside, [&log](const std::shared_ptr<UIControl>& c) {
            log.push_back(c->isTracking() ? "up tracking" : "up");
        });
        window->addSubview(s);
        return s;
    });
    driver.Run([&] {
        // The track spans x 20 to 300, so pressing at 60 and dragging to 160, its middle, should
        // leave the value near 0.5 while the press is held.
        input.MouseDown(CGPointMake(60, 115));
        input.MouseMove(CGPointMake(160, 115));
    });
    EXPECT_TRUE(driver.Run([&] { return slider->isTracking(); }));
    float middle = driver.Run([&] { return slider->value(); });
    EXPECT_NEAR(middle, 0.5, 0.05);
    // Releasing at 290, near the right end, pushes the value above 0.95.
    driver.Run([&] { input.MouseUp(CGPointMake(290, 115)); });
    EXPECT_FALSE(driver.Run([&] { return slider->isTracking(); }));
    EXPECT_GT(driver.Run([&] { return slider->value(); }), 0.95f);
    ASSERT_FALSE(log.empty());
    // TouchUpInside arrives after tracking has ended, so it logs "up", not "up tracking".
    EXPECT_EQ(log.back(), "up");
    EXPECT_EQ(std::count(log.begin(), log.end(), "up"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed tracking"), 3)
        << "press, move and release each moved it";
}

TEST_F(Input, SwitchClickToggles)
{
    int changes = 0;
    auto toggle = driver.Run([&] {
        auto s = std::make_shared<UISwitch>(CGRectMake(198, 100, 94, 27));
        s->AddHandler(UIControlEventValueChanged, [&changes](const auto&) { ++changes; });
        window->addSubview(s);
        return s;
    });
    // (220, 110) lies inside the switch frame, x 198 to 292 and y 100 to 127; one click turns it
    // on and sends one ValueChanged.
    Click(CGPointMake(220, 110));
    EXPECT_TRUE(driver.Run([&] { return toggle->isOn(); }));
    EXPECT_EQ(changes, 1);
}

// A plain table of 30 numbered rows placed at y 20 in the window; row 1 carries a detail
// disclosure button, and the source logs selections, accessory taps, deletes and moves.
class TableInput : public Input {
protected:
    void SetUp() override
    {
        Input::SetUp();
        source = std::make_shared<TestTableSource>();
        source->sections = { { std::nullopt, TestTableSource::Numbered(30) } };
        source->sections[0].rows[1].accessory = UITableViewCellAccessoryDetailDisclosureButton;
        table = driver.Run([&] { return ShowTable(*window, CGRectMake(0, 20, 320, 440), source); });
    }

    // Window point at a row's centre: the row rect is in table content coordinates, so the content
    // offset is subtracted and the table's origin y of 20 added.
    CGPoint RowCentre(int row)
    {
        CGRect r = driver.Run([&] { return table->rectForRowAtIndexPath(NSIndexPath { 0, row }); });
        CGPoint offset = driver.Run([&] { return table->contentOffset(); });
        return CGPointMake(
            r.origin.x + r.size.width / 2, 20 + r.origin.y - offset.y + r.size.height / 2);
    }

    std::shared_ptr<TestTableSource> source;
    std::shared_ptr<UITableView> table;
};

TEST_F(TableInput, WheelScrollsTheTableAndChangesItsVisibleRows)
{
    auto first
        = [&] { return driver.Run([&] { return table->indexPathsForVisibleRows().front().row; }); };
    EXPECT_EQ(first(), 0);
    // A delta of 400 points over rows 44 high: 400 / 44 is about 9.1, so row 9 is at the top.
    driver.Run([&] { input.Wheel(CGPointMake(160, 200), CGPointMake(0, 400)); });
    EXPECT_EQ(first(), 9) << "400 points down past rows of 44";
    // The huge upward delta would go far above the content; the offset is clamped at zero.
    driver.Run([&] { input.Wheel(CGPointMake(160, 200), CGPointMake(0, -10000)); });
    EXPECT_EQ(first(), 0) << "scrolling stops at the top";
}

TEST_F(TableInput, AWheelNotchMovesThreeRows)
{
    CGFloat row = driver.Run([&] { return table->rowHeight(); });
    // One notch down scrolls three rows, so the offset becomes 3 * rowHeight; the two notches back
    // up would be six rows, but the offset stops at 0.
    driver.Run([&] { input.WheelTurned(CGPointMake(160, 200), CGPointMake(0, 1)); });
    EXPECT_DOUBLE_EQ(driver.Run([&] { return table->contentOffset().y; }), 3 * row);
    driver.Run([&] { input.WheelTurned(CGPointMake(160, 200), CGPointMake(0, -2)); });
    EXPECT_DOUBLE_EQ(driver.Run([&] { return table->contentOffset().y; }), 0);
}

TEST_F(TableInput, DragScrollsWithoutSelecting)
{
    driver.Run([&] {
        // Dragging up 100 points from (160, 400) scrolls the content by 100, and since it is a
        // drag nothing is selected, so the source log stays empty.
        input.MouseDown(CGPointMake(160, 400));
        input.MouseMove(CGPointMake(160, 300));
        input.MouseUp(CGPointMake(160, 300));
    });
    EXPECT_EQ(driver.Run([&] { return table->contentOffset().y; }), 100);
    EXPECT_TRUE(source->log.empty());
}

TEST_F(TableInput, ClicksReachRowsAccessoryButtonsAndEditingControls)
{
    Click(RowCentre(3));
    CGPoint accessory = RowCentre(1);
    // x 305 lies near the right edge of the 320-wide table, where row 1's disclosure button is.
    accessory.x = 305;
    Click(accessory);
    Click(CGPointMake(20, RowCentre(2).y)); // the text of row 2, not an accessory
    EXPECT_EQ(source->log, (std::vector<std::string> { "select 3", "accessory 1", "select 2" }));

    source->log.clear();
    // Editing is turned on without animation, so the delete controls are in place for the next
    // click.
    driver.Run([&] { table->setEditing(true, false); });
    // x 10 lands on row 0's delete control at the left; commitEditingStyle removes the row and
    // reloads the table.
    Click(CGPointMake(10, RowCentre(0).y));
    EXPECT_EQ(source->log, (std::vector<std::string> { "delete 0" }));
    driver.Run([&] {
        for (auto& cell : table->visibleCells())
            cell->setShowsReorderControl(true);
    });
    CGRect reorder = driver.Run([&] {
        // The reorder control's rect from the cell's region layout; only its x is used, as the
        // rows are reached through RowCentre's y.
        return *render::CellRegionsOf(*table->cellForRowAtIndexPath(NSIndexPath { 0, 0 }))
                    .reorderControl;
    });
    // Dragging the reorder control from row 0 down to row 2 reaches the source as a move from 0 to
    // 2.
    Click(CGPointMake(Centre(reorder).x, RowCentre(0).y),
        CGPointMake(Centre(reorder).x, RowCentre(2).y));
    EXPECT_EQ(source->log, (std::vector<std::string> { "delete 0", "move 0 to 2" }));
}

TEST_F(Input, BarButtonsAndTheBackButtonAct)
{
    int clicks = 0;
    // Two controllers on a navigation stack, the pushed one with a right Done item, inside a view
    // placed at y 20.
    auto nav = driver.Run([&] {
        auto root = std::make_shared<UIViewController>();
        root->setTitle("Root");
        auto n = std::make_shared<UINavigationController>(root);
        n->view()->setFrame(CGRectMake(0, 20, 320, 460));
        window->addSubview(n->view().Shared());
        auto pushed = std::make_shared<UIViewController>();
        pushed->setTitle("Pushed");
        pushed->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            std::string("Act"), UIBarButtonItemStyleDone, [&clicks](const auto&) { ++clicks; }));
        n->pushViewController(pushed, false);
        return n;
    });
    // Item rects in the bar's coordinates; adding 20 places them in the window, since the
    // navigation view starts at y 20.
    auto layout = driver.Run([&] { return render::LayOutNavigationBar(*nav->navigationBar()); });
    // Both rects are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(layout.back && layout.right);
    Click(CGPointMake(Centre(*layout.right).x, 20 + Centre(*layout.right).y));
    EXPECT_EQ(clicks, 1);
    Click(CGPointMake(Centre(*layout.back).x, 20 + Centre(*layout.back).y));
    // The back click pops the pushed controller; Settle runs before the top controller is read.
    driver.Settle();
    EXPECT_EQ(driver.Run([&] { return nav->topViewController()->title(); }),
        std::optional<std::string>("Root"));

    auto toolbar = driver.Run([&] {
        // The toolbar spans y 436 to 480, so clicks at y 458 hit its middle.
        auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 44));
        auto off = std::make_shared<UIBarButtonItem>(std::string("Off"), UIBarButtonItemStylePlain,
            [&clicks](const auto&) { clicks += 10; });
        off->setEnabled(false);
        auto on = std::make_shared<UIBarButtonItem>(std::string("On"), UIBarButtonItemStylePlain,
            [&clicks](const auto&) { clicks += 100; });
        bar->setItems({ off, on });
        window->addSubview(bar);
        return bar;
    });
    auto rects = driver.Run([&] { return render::ToolbarItemRects(*toolbar); });
    Click(CGPointMake(Centre(rects[0]).x, 458));
    Click(CGPointMake(Centre(rects[1]).x, 458));
    EXPECT_EQ(clicks, 101) << "the disabled item sends nothing";
}

// Counts Return presses and returns true, after which the test expects the field to stop being
// first responder.
class FieldDelegate : public UITextFieldDelegate {
public:
    int returns = 0;
    bool textFieldShouldReturn(const Ref<UITextField>&) override
    {
        ++returns;
        return true;
    }
};

TEST_F(Input, KeyboardTypesIntoTheFirstResponderAndMovesBetweenFields)
{
    std::vector<std::string> log;
    auto delegate = std::make_shared<FieldDelegate>();
    auto fields = driver.Run([&] {
        std::vector<std::shared_ptr<UITextField>> made;
        for (int i = 0; i < 2; ++i) {
            auto f = std::make_shared<UITextField>(CGRectMake(20, 100 + 50 * i, 280, 31));
            std::string name = "field" + std::to_string(i);
            f->AddHandler(UIControlEventEditingChanged,
                [&log, name](const auto&) { log.push_back(name + " changed"); });
            f->AddHandler(UIControlEventEditingDidEnd,
                [&log, name](const auto&) { log.push_back(name + " ended"); });
            f->setDelegate(delegate);
            window->addSubview(f);
            made.push_back(f);
        }
        return made;
    });
    // (100, 115) lies inside field 0, y 100 to 131, so the click makes it first responder.
    Click(CGPointMake(100, 115));
    driver.Run([&] {
        input.TextTyped("a");
        // Two typed texts and one Backspace leave "a", so Backspace removes the second text whole;
        // each of the three steps sends EditingChanged.
        input.TextTyped("\xC3\xA9");
        input.KeyPressed(render::ScreenKey::Backspace);
    });
    EXPECT_EQ(driver.Run([&] { return fields[0]->text(); }), "a");
    // Tab ends editing in field 0, logging "field0 ended", and moves first responder to field 1.
    driver.Run([&] { input.KeyPressed(render::ScreenKey::Tab); });
    EXPECT_TRUE(driver.Run([&] { return fields[1]->isFirstResponder(); }));
    driver.Run([&] {
        input.TextTyped("b");
        // Return asks the delegate, then field 1 resigns and sends EditingDidEnd.
        input.KeyPressed(render::ScreenKey::Return);
    });
    EXPECT_FALSE(driver.Run([&] { return fields[1]->isFirstResponder(); }));
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_EQ(log,
        (std::vector<std::string> { "field0 changed", "field0 changed", "field0 changed",
            "field0 ended", "field1 changed", "field1 ended" }));
}

// A key sequence: words separated by spaces. Key names (Left, Right, Home, End, Backspace,
// Delete) with "S-" for Shift; "C-a", "C-c", "C-x", "C-v" for Control with a letter; anything
// in double quotes is typed text.
void Press(render::ScreenInput& input, const std::string& sequence)
{
    // Lowercase letters name letter keys, meant for the C- prefix; an unknown name makes at()
    // throw std::out_of_range.
    static const std::map<std::string, render::ScreenKey> keys {
        { "Left", render::ScreenKey::Left }, { "Right", render::ScreenKey::Right },
        { "Home", render::ScreenKey::Home }, { "End", render::ScreenKey::End },
        { "Backspace", render::ScreenKey::Backspace }, { "Delete", render::ScreenKey::Delete },
        { "a", render::ScreenKey::A }, { "c", render::ScreenKey::C }, { "x", render::ScreenKey::X },
        { "v", render::ScreenKey::V }
    };
    // Words are split on whitespace, so quoted text cannot contain spaces.
    std::istringstream words(sequence);
    std::string word;
    while (words >> word) {
        // A quoted word loses its first and last character, so a word written as new inside quotes
        // types new.
        if (word.front() == '"') {
            input.TextTyped(word.substr(1, word.size() - 2));
            continue;
        }
        // Only one prefix is read, so a word carries Shift or Control; the two-character prefix is
        // cut before lookup.
        render::KeyModifiers modifiers;
        if (word.starts_with("S-"))
            modifiers.shift = true;
        if (word.starts_with("C-"))
            modifiers.control = true;
        if (modifiers.shift || modifiers.control)
            word = word.substr(2);
        // A bare letter is sent with no modifiers; the LettersWithoutControlDoNothing case expects
        // it to change nothing.
        input.KeyPressed(keys.at(word), modifiers);
    }
}

// One editing scenario: keys run through Press on a focused field holding start; text, caret and
// selection are the expected results, and the selection is compared by location and length.
struct EditCase {
    const char* name;
    std::string start; // the field's text; the caret is at its end
    std::string keys;
    std::string text;
    std::size_t caret;
    UITextRange selection;
};

// Lets GoogleTest print a failing case by its name instead of its raw fields.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class FieldEditing : public Input, public ::testing::WithParamInterface<EditCase> { };

TEST_P(FieldEditing, KeysEditTheFieldAsOnADesktop)
{
    const EditCase& c = GetParam();
    auto field = driver.Run([&] {
        auto f = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 31));
        f->setText(c.start);
        window->addSubview(f);
        f->becomeFirstResponder();
        return f;
    });
    driver.Run([&] { Press(input, c.keys); });
    EXPECT_EQ(driver.Run([&] { return field->text(); }), c.text);
    EXPECT_EQ(driver.Run([&] { return field->caretPosition(); }), c.caret);
    UITextRange selection = driver.Run([&] { return field->selectedRange(); });
    EXPECT_EQ(selection.location, c.selection.location);
    EXPECT_EQ(selection.length, c.selection.length);
}

// CutAndPaste traced: two S-Left select "ld", C-x leaves "hello wor", and Home C-v gives "ldhello
// wor" with the caret after the two pasted characters. ShiftArrowsShrinkTheSelectionAgain shows
// the anchor stays at 5 while the caret moves: two S-Left give {3, 2}, then S-Right gives {4, 1}
// with the caret at 4.
INSTANTIATE_TEST_SUITE_P(Cases, FieldEditing,
    ::testing::Values(
        EditCase { "HomeThenType", "hello world", "Home \"X\"", "Xhello world", 1, { 1, 0 } },
        EditCase { "DeleteRemovesTheCharacterAfterTheCaret", "hello world", "Left Left Delete",
            "hello word", 9, { 9, 0 } },
        EditCase { "BackspaceAtTheEnd", "hello world", "Backspace", "hello worl", 10, { 10, 0 } },
        EditCase { "ShiftArrowsSelectAndTypingReplaces", "hello world",
            "Home S-Right S-Right S-Right \"J\"", "Jlo world", 1, { 1, 0 } },
        EditCase { "ShiftArrowsShrinkTheSelectionAgain", "hello", "S-Left S-Left S-Right", "hello",
            4, { 4, 1 } },
        EditCase { "SelectAllThenBackspaceEmpties", "http://prefilled.example:4040/",
            "C-a Backspace", "", 0, { 0, 0 } },
        EditCase { "SelectAllThenTypeReplacesAll", "old", "C-a \"new\"", "new", 3, { 3, 0 } },
        EditCase {
            "LeftCollapsesASelectionToItsStart", "hello", "S-Home Left", "hello", 0, { 0, 0 } },
        EditCase { "RightCollapsesASelectionToItsEnd", "hello", "Home S-Right S-Right Right",
            "hello", 2, { 2, 0 } },
        EditCase { "DeleteRemovesTheSelection", "hello world", "Home S-Right Delete", "ello world",
            0, { 0, 0 } },
        EditCase { "CutAndPaste", "hello world", "S-Left S-Left C-x Home C-v", "ldhello wor", 2,
            { 2, 0 } },
        EditCase {
            "CopyAndPaste", "hello", "Home Right S-End C-c End C-v", "helloello", 9, { 9, 0 } },
        EditCase { "CopyWithoutASelectionCopiesNothing", "ab", "C-c C-v", "ab", 2, { 2, 0 } },
        EditCase {
            "TheCaretStopsAtBothEnds", "ab", "Right Home Left Left \"x\"", "xab", 1, { 1, 0 } },
        EditCase { "LettersWithoutControlDoNothing", "ab", "a c", "ab", 2, { 2, 0 } },
        EditCase { "WholeCharactersOfUtf8",
            "a\xC3\xB1"
            "b",
            "Left Backspace S-Left", "ab", 0, { 0, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, ASecureFieldShowsItsMaskAndCopiesNothing)
{
    auto fields = driver.Run([&] {
        auto secret = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 31));
        secret->setSecureTextEntry(true);
        secret->setText(std::string("s3cret"));
        auto plain = std::make_shared<UITextField>(CGRectMake(20, 150, 280, 31));
        plain->setText(std::string("kept"));
        window->addSubview(secret);
        window->addSubview(plain);
        return std::vector { secret, plain };
    });
    // The plain field copies "kept"; on the secure field select-all, copy and cut change neither
    // the clipboard nor its text.
    driver.Run([&] {
        fields[1]->becomeFirstResponder();
        Press(input, "C-a C-c");
        fields[0]->becomeFirstResponder();
        Press(input, "C-a C-c C-x");
    });
    EXPECT_EQ(driver.Run([&] { return fields[0]->text(); }), "s3cret") << "cut took nothing";
    EXPECT_EQ(driver.Run([&] { return render::LookOfTextField(*fields[0]).secure; }), true);
    driver.Run([&] {
        fields[1]->becomeFirstResponder();
        // Pasting at the end of the plain field shows the clipboard still holds "kept".
        Press(input, "End C-v");
    });
    EXPECT_EQ(driver.Run([&] { return fields[1]->text(); }), "keptkept")
        << "the clipboard still holds what the plain field copied";
}

TEST_F(Input, AClickPlacesTheCaretAndAShiftClickSelects)
{
    auto field = driver.Run([&] {
        auto f = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 31));
        f->setText(std::string("hello world"));
        window->addSubview(f);
        return f;
    });
    // Window point of the gap before a text position: field x 20, plus the text rect's inset, plus
    // that position's offset, minus the current scroll, plus half a point so the hit falls just
    // right of the gap; y 115 is inside the field.
    auto boundary = [&](std::size_t position) {
        return driver.Run([&] {
            auto look = render::LookOfTextField(*field);
            CGRect box = CGRectMake(0, 0, 280, 31);
            return CGPointMake(20 + render::TextFieldTextRect(box).origin.x
                    + render::TextFieldOffsetOf(look, box, position) - look.scroll + 0.5,
                115);
        });
    };
    Click(boundary(5));
    EXPECT_TRUE(driver.Run([&] { return field->isFirstResponder(); }));
    EXPECT_EQ(driver.Run([&] { return field->caretPosition(); }), 5u);
    driver.Run([&] {
        // These modifiers make this press the shift-click; it extends from the caret at 5 to
        // position 2, so the selection is {2, 3} and the caret sits at 2.
        input.MouseDown(boundary(2), render::KeyModifiers { true, false });
        input.MouseUp(boundary(2));
    });
    EXPECT_EQ(driver.Run([&] { return field->caretPosition(); }), 2u);
    UITextRange selection = driver.Run([&] { return field->selectedRange(); });
    EXPECT_EQ(selection, (UITextRange { 2, 3 }));
}

// A long text scrolls so the caret stays inside the field's box, at the end and at the start.
TEST_F(Input, TheTextScrollsToKeepTheCaretInView)
{
    auto field = driver.Run([&] {
        // The 120-point field is much narrower than the text, so with the caret at the end the
        // text has to scroll.
        auto f = std::make_shared<UITextField>(CGRectMake(20, 100, 120, 31));
        f->setText(std::string("a rather long address that cannot fit in the field at all"));
        window->addSubview(f);
        f->becomeFirstResponder();
        return f;
    });
    // Renders a frame first, then checks that the caret's x, relative to the field box, lies
    // within the text rect.
    auto caretInBox = [&] {
        return driver.Run([&] {
            render::RenderScreen(1);
            auto look = render::LookOfTextField(*field);
            CGRect box = CGRectMake(0, 0, 120, 31);
            CGRect room = render::TextFieldTextRect(box);
            double x
                = room.origin.x + render::TextFieldOffsetOf(look, box, look.caret) - look.scroll;
            return x >= room.origin.x && x <= room.origin.x + room.size.width;
        });
    };
    EXPECT_TRUE(caretInBox()) << "at the end";
    EXPECT_GT(driver.Run([&] { return field->TextScrollOffset(); }), 0);
    driver.Run([&] { Press(input, "Home"); });
    EXPECT_TRUE(caretInBox()) << "at the start";
    // Home brings the scroll back to zero, the start of the text.
    EXPECT_EQ(driver.Run([&] { return field->TextScrollOffset(); }), 0);
    driver.Run([&] { Press(input, "End Left Left"); });
    EXPECT_TRUE(caretInBox()) << "near the end again";
}

// Records each button index the alert reports to its delegate.
class AlertLog : public UIAlertViewDelegate {
public:
    std::vector<int> clicked;
    void clickedButtonAtIndex(const Ref<UIAlertView>&, int index) override
    {
        clicked.push_back(index);
    }
};

TEST_F(Input, AlertButtonsAnswerClicksAndEscapeCancels)
{
    auto delegate = std::make_shared<AlertLog>();
    // Each call shows a new alert with Cancel and two other buttons; the delegate sees Cancel as 0
    // and Second as 2.
    auto show = [&] {
        driver.Run([&] {
            std::make_shared<UIAlertView>(std::string("Ask"), std::string("Which?"), delegate,
                std::string("Cancel"), std::vector<std::string> { "First", "Second" })
                ->show();
        });
    };
    show();
    auto alert = driver.Run([] { return UIAlertView::VisibleAlert(); });
    auto layout = driver.Run([&] { return render::LayOutAlert(*alert); });
    CGRect frame = driver.Run([&] { return alert->frame(); });
    // layout.buttons holds rects in the alert's own coordinates; adding the alert's frame origin
    // gives the window point of button 2, Second.
    CGPoint second = Centre(layout.buttons[2]);
    Click(CGPointMake(frame.origin.x + second.x, frame.origin.y + second.y));
    show();
    // Escape on the second alert answers with the cancel index 0 and dismisses it, so no alert
    // stays visible.
    driver.Run([&] { input.KeyPressed(render::ScreenKey::Escape); });
    EXPECT_EQ(delegate->clicked, (std::vector<int> { 2, 0 }));
    EXPECT_FALSE(driver.Run([] { return bool(UIAlertView::VisibleAlert()); }));
}

} // namespace
