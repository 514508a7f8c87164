/*
 * Tests how controls deliver events: which handlers a sent mask reaches, that disabled or hidden
 * controls deliver nothing, and that a throwing handler does not stop the next. It also covers the
 * order of text field editing events as focus moves, the delegate's say over Return, how disabling
 * a field blocks keys and focus, and a clamped slider drag. Each test builds its controls inside
 * driver.Run, which runs a closure on the main thread and hands back its result. The test then
 * acts through the driver's Tap, Click, Type and similar calls.
 */
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// One parameter: the event mask that is sent and, for each of the four handlers, whether it ran.
struct MaskCase {
    const char* name;
    unsigned sent;
    std::vector<bool>
        reached; // for handlers on touch-up-inside, value-changed, editing-did-end, all editing
    // Lets gtest print a case by its name in failure messages.
    friend void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }
};

class ControlEvents : public testing::TestWithParam<MaskCase> { };

TEST_P(ControlEvents, ReachOnlyTheHandlersOfTheirMask)
{
    UITestDriver driver;
    const unsigned masks[] = { UIControlEventTouchUpInside, UIControlEventValueChanged,
        UIControlEventEditingDidEnd, UIControlEventAllEditingEvents };
    // Indexed like masks; each handler sets only its own slot, so comparing the vector with the
    // case shows exactly which masks were reached.
    std::vector<bool> reached(4, false);
    driver.Run([&] {
        auto control = std::make_shared<UIControl>();
        for (int i = 0; i < 4; ++i)
            control->AddHandler(
                masks[i], [&reached, i](const std::shared_ptr<UIControl>&) { reached[i] = true; });
        // The expected vectors require a handler to run when its mask covers the sent event.
        // EditingDidEnd reaches both the did-end handler and the all-editing one, EditingDidBegin
        // reaches only the latter, and TouchDown reaches none.
        control->sendActionsForControlEvents(GetParam().sent);
    });
    EXPECT_EQ(reached, GetParam().reached);
}

INSTANTIATE_TEST_SUITE_P(Masks, ControlEvents,
    testing::Values(
        MaskCase { "touchUpInside", UIControlEventTouchUpInside, { true, false, false, false } },
        MaskCase { "valueChanged", UIControlEventValueChanged, { false, true, false, false } },
        MaskCase { "editingDidEnd", UIControlEventEditingDidEnd, { false, false, true, true } },
        MaskCase {
            "editingDidBegin", UIControlEventEditingDidBegin, { false, false, false, true } },
        MaskCase { "editingChanged", UIControlEventEditingChanged, { false, false, false, true } },
        MaskCase { "touchDown", UIControlEventTouchDown, { false, false, false, false } }),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(Controls, DisabledOrHiddenControlsDeliverNothing)
{
    UITestDriver driver;
    int taps = 0;
    int clicks = 0;
    auto button = driver.Run([&] {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->AddHandler(
            UIControlEventTouchUpInside, [&](const std::shared_ptr<UIControl>&) { ++taps; });
        // Returned as a Ref so the test's thread can hand the button to the driver after the
        // closure ends.
        return Ref<UIButton>(b);
    });
    auto item = driver.Run([&] {
        return Ref<UIBarButtonItem>(std::make_shared<UIBarButtonItem>(std::string("Play"),
            UIBarButtonItemStylePlain, [&](const std::shared_ptr<UIBarButtonItem>&) { ++clicks; }));
    });

    // Baseline: while enabled, each delivers exactly once.
    driver.Tap(button);
    driver.Click(item);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(clicks, 1);

    driver.Run([&] {
        button->setEnabled(false);
        item->setEnabled(false);
    });
    driver.Tap(button);
    driver.Click(item);
    // Even a direct send from code is dropped while the button is disabled, so taps stays at 1.
    driver.Run([&] { button->sendActionsForControlEvents(UIControlEventTouchUpInside); });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(driver.IsEnabled(Ref<UIControl>(button)));

    // Enabled again, but inside a hidden superview: a person cannot reach it.
    driver.Run([&] {
        button->setEnabled(true);
        auto container = std::make_shared<UIView>();
        // The button is enabled again, but its hidden container keeps the tap from reaching the
        // handler; the container is shown again before the closure ends.
        container->addSubview(button.Shared());
        container->setHidden(true);
        driver.Tap(button); // runs inline on the main thread
        EXPECT_EQ(taps, 1);
        container->setHidden(false);
    });
}

TEST(Controls, AFailingHandlerIsReportedAndTheNextStillRuns)
{
    UITestDriver driver;
    // Declared before the run, so the driver counts the one failure the first handler throws as
    // expected.
    driver.ExpectEscapedFailures(1);
    bool second = false;
    driver.Run([&] {
        auto control = std::make_shared<UIControl>();
        control->AddHandler(UIControlEventTouchUpInside, [](const std::shared_ptr<UIControl>&) {
            throw Failure(FailureKind::General, "handler broke");
        });
        // Added after the throwing handler, so it runs only if delivery goes on past a failure.
        control->AddHandler(
            UIControlEventTouchUpInside, [&](const std::shared_ptr<UIControl>&) { second = true; });
        control->Tap();
    });
    EXPECT_TRUE(second);
    EXPECT_EQ(driver.EscapedFailures(), 1);
}

TEST(TextFields, MovingFocusEndsTheFirstFieldsEditingBeforeTheSecondBegins)
{
    UITestDriver driver;
    std::vector<std::string> events;
    auto [first, second] = driver.Run([&] {
        auto a = std::make_shared<UITextField>();
        auto b = std::make_shared<UITextField>();
        auto log = [&events](
                       const char* name, unsigned mask, const std::shared_ptr<UITextField>& field) {
            field->AddHandler(mask,
                [&events, name](const std::shared_ptr<UIControl>&) { events.push_back(name); });
        };
        // Only these five events are logged; b has no editing-changed handler.
        log("a begin", UIControlEventEditingDidBegin, a);
        log("a end", UIControlEventEditingDidEnd, a);
        log("a changed", UIControlEventEditingChanged, a);
        log("b begin", UIControlEventEditingDidBegin, b);
        log("b end", UIControlEventEditingDidEnd, b);
        return std::pair(Ref<UITextField>(a), Ref<UITextField>(b));
    });

    // Typing "ab" begins editing a and sends one editing-changed per character. Typing an empty
    // string into b still moves the focus, which ends a before b begins.
    driver.Type(first, "ab");
    driver.Type(second, "");
    EXPECT_EQ(events,
        (std::vector<std::string> { "a begin", "a changed", "a changed", "a end", "b begin" }));
    // Read from the test's thread: these two are safe from any thread.
    EXPECT_EQ(first->text(), "ab");
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_TRUE(second->isFirstResponder());

    // EndEditing resigns the second field and sends its did-end event.
    driver.EndEditing(second);
    EXPECT_EQ(events.back(), "b end");
    EXPECT_FALSE(second->isFirstResponder());
}

TEST(TextFields, ReturnAsksTheDelegateAndADisabledFieldTakesNoFocus)
{
    class Delegate : public UITextFieldDelegate {
    public:
        bool answer = false;
        int asked = 0;
        int began = 0;
        // Counts each question and answers with the current value of answer.
        bool textFieldShouldReturn(const Ref<UITextField>&) override { return ++asked, answer; }
        void textFieldDidBeginEditing(const Ref<UITextField>&) override { ++began; }
    };
    UITestDriver driver;
    auto delegate = std::make_shared<Delegate>();
    auto field = driver.Run([&] {
        auto f = std::make_shared<UITextField>();
        f->setDelegate(delegate);
        return Ref<UITextField>(f);
    });
    driver.Type(field, "x");
    EXPECT_EQ(delegate->began, 1);
    // While answer is false, Return leaves the field focused; once it is true, Return resigns the
    // field. The delegate is asked both times.
    driver.PressReturn(field);
    EXPECT_TRUE(field->isFirstResponder());
    delegate->answer = true;
    driver.PressReturn(field);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->asked, 2);

    driver.Run([&] { field->setEnabled(false); });
    // A disabled field takes neither focus nor text, so the "x" from the first Type remains.
    driver.Type(field, "y");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "x");
}

// A form that turns busy disables its fields: the one being edited takes no more keys, and the
// one being moved to, disabled by the editing end of the first, takes no caret.
TEST(TextFields, AFieldDisabledUnderTheCaretTakesNoKeystroke)
{
    UITestDriver driver;
    auto [first, second] = driver.Run([&] {
        auto a = std::make_shared<UITextField>();
        auto b = std::make_shared<UITextField>();
        // Captured weakly, so the handler stored in a holds no strong reference to either field.
        std::weak_ptr<UITextField> weakA = a, weakB = b;
        a->AddHandler(
            UIControlEventEditingDidEnd, [weakA, weakB](const std::shared_ptr<UIControl>&) {
                weakA.lock()->setEnabled(false);
                weakB.lock()->setEnabled(false);
            });
        return std::pair(Ref<UITextField>(a), Ref<UITextField>(b));
    });
    driver.Type(first, "ab");
    driver.Run([&] {
        // Disabled while it holds the caret: insert, delete, select-all and cut all change
        // nothing. The caret stays after "ab" with an empty selection, as the check against {2, 0}
        // shows.
        first->setEnabled(false);
        first->InsertText("c");
        first->DeleteBackward();
        first->SelectAll();
        EXPECT_FALSE(first->CutSelection());
        first->setEnabled(true);
    });
    EXPECT_EQ(first->text(), "ab");
    EXPECT_EQ(driver.Run([&] { return first->selectedRange(); }), (UITextRange { 2, 0 }));

    // Moving the focus ends a's editing, and a's handler disables both fields. So b takes no
    // caret, and afterwards no field is first responder.
    driver.Type(second, "x");
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_FALSE(driver.Run([] { return bool(UITextField::CurrentFirstResponder()); }));
    EXPECT_EQ(first->text(), "ab");
    EXPECT_EQ(second->text(), "");
}

TEST(Sliders, ADragTracksThenReportsTheClampedValue)
{
    UITestDriver driver;
    std::vector<std::pair<bool, float>> seen;
    auto slider = driver.Run([&] {
        auto s = std::make_shared<UISlider>();
        s->AddHandler(UIControlEventValueChanged, [&seen](const std::shared_ptr<UIControl>& c) {
            auto self = std::dynamic_pointer_cast<UISlider>(c);
            seen.emplace_back(self->isTracking(), self->value());
        });
        return Ref<UISlider>(s);
    });
    // A drag to 1.5 reports one value change, seen while tracking and already clamped to 1.0;
    // tracking has ended once Drag returns.
    driver.Run([&] { slider->Drag(1.5f); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_EQ(seen[0].second, 1.0f);
    EXPECT_FALSE(slider->isTracking());
}

} // namespace
