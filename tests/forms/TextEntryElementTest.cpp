/*
 * Tests the form row for text entry, using the form fixture that shows the rows as one section of
 * a real table and runs each step on the main thread. Each test reaches an element's field through
 * its cell by the control tag, types, deletes or presses Return through the driver, and reads the
 * element's Text and SummaryText back on the main thread. Edits must reach Text as they happen and
 * in event order. Fields of a section share one column set by their widest caption, and Return
 * moves the focus along the section.
 */
#include "InputFormFixture.h"

#include "forms/TextEntryElement.h"
#include "platform/foundation/Failure.h"
#include "platform/graphics/TextMeasure.h"

#include <algorithm>

using namespace platform;

namespace {

class TextEntryElementTest : public InputFormFixture {
protected:
    // The element's field as the cell on screen holds it.
    Ref<UITextField> Field(int row)
    {
        // The cell is fetched before the Run, since Cell makes its own main-thread call.
        Ref<UITableViewCell> cell = Cell(row);
        return driver.Run([&] {
            return cell->contentView()->viewWithTag(FormElement::ControlTag).As<UITextField>();
        });
    }

    std::optional<std::string> TextOf(const std::shared_ptr<TextEntryElement>& entry)
    {
        // Text is read on the main thread, where the element changes it.
        return driver.Run([&] { return entry->Text; });
    }
};

TEST_F(TextEntryElementTest, TypingWritesTheTextBackWithEveryEditInEventOrder)
{
    // Starting from "Jo" lets the log show the text before and after each edit.
    auto entry = std::make_shared<TextEntryElement>("Name", "your name", "Jo");
    Show({ entry });
    Ref<UITextField> field = Field(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(driver.Text(field), "Jo");

    // The test's own handlers come after the element's, so each sees what the element made of
    // the event.
    std::vector<std::string> log;
    driver.Run([&] {
        auto note = [&](const char* what) {
            // what is captured by value because note's parameter ends when note returns; log,
            // entry and field outlive the handlers.
            return [&, what](const std::shared_ptr<UIControl>&) {
                log.push_back(std::string(what) + " " + entry->Text.value_or("<none>") + " key "
                    + std::to_string(field->returnKeyType()));
            };
        };
        field->AddHandler(UIControlEventEditingDidBegin, note("begin"));
        field->AddHandler(UIControlEventEditingChanged, note("changed"));
        field->AddHandler(UIControlEventEditingDidEnd, note("end"));
    });

    // Typing "e!" and then deleting one character gives three changes, "Joe", "Joe!" and back to
    // "Joe", each written to Text before the test's handler runs.
    driver.Type(field, "e!");
    driver.Run([&] { field->DeleteBackward(); });
    driver.EndEditing(field);

    EXPECT_EQ(log,
        (std::vector<std::string> { "begin Jo key 0", "changed Joe key 0", "changed Joe! key 0",
            "changed Joe key 0", "end Joe key 0" }));
    EXPECT_EQ(TextOf(entry), "Joe");
    EXPECT_EQ(driver.Run([&] { return entry->SummaryText(); }), "Joe");
}

TEST_F(TextEntryElementTest, ANewFieldIsPlainTextWithThePlaceholder)
{
    // No starting text, so the field begins empty.
    auto entry = std::make_shared<TextEntryElement>("Server", "host name", std::nullopt);
    Show({ entry });
    Ref<UITextField> field = Field(0);
    ASSERT_TRUE(field);
    driver.Run([&] {
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(field->placeholder(), "host name");
        EXPECT_FALSE(field->isSecureTextEntry());
        EXPECT_EQ(field->autocapitalizationType(), UITextAutocapitalizationTypeNone);
        EXPECT_EQ(field->autocorrectionType(), UITextAutocorrectionTypeNo);
        EXPECT_EQ(field->autoresizingMask(), unsigned(UIViewAutoresizingFlexibleWidth));
        // An empty field is no typed text.
        EXPECT_EQ(entry->SummaryText(), std::nullopt);
    });
    driver.Type(field, "h");
    EXPECT_EQ(driver.Run([&] { return entry->SummaryText(); }), "h");
}

TEST_F(TextEntryElementTest, ASecureEntryMasksItsTextButTextFollowsEveryKeystroke)
{
    // The fourth argument makes the entry secure.
    auto entry = std::make_shared<TextEntryElement>("Password", std::nullopt, "", true);
    Show({ entry });
    Ref<UITextField> field = Field(0);
    ASSERT_TRUE(field);
    EXPECT_TRUE(driver.Run([&] { return field->isSecureTextEntry(); }));

    driver.Type(field, "s3cr");
    EXPECT_EQ(TextOf(entry), "s3cr");
    driver.Type(field, "et");
    EXPECT_EQ(TextOf(entry), "s3cret");

    // The summary stands in a parent's row: it never shows the secret, nor its length.
    std::optional<std::string> summary = driver.Run([&] { return entry->SummaryText(); });
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->find("s3cret"), std::string::npos);
    // Typing more leaves the summary the same, so its length cannot reveal the length of the
    // secret.
    driver.Type(field, "ly-longer");
    EXPECT_EQ(driver.Run([&] { return entry->SummaryText(); }), summary);
}

// Two entries share the column after the wider caption, up to 160 points of caption.
TEST_F(TextEntryElementTest, AllFieldsOfASectionStartAfterTheWidestCaption)
{
    // In the first case both captions are short; in the second, one is wider than 160 points, so
    // the column stops at 160.
    struct Case {
        std::string first;
        std::string second;
    };
    const std::vector<Case> cases {
        { "Port", "User name" },
        { "A caption far wider than the column may be", "Port" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        auto a = std::make_shared<TextEntryElement>(c.first, std::nullopt, std::nullopt);
        auto b = std::make_shared<TextEntryElement>(c.second, std::nullopt, std::nullopt);
        Show({ a, b });
        double widest = std::max(sizeWithFont(c.first, TextEntryElement::captionFont()).width,
            sizeWithFont(c.second, TextEntryElement::captionFont()).width);
        // If the wider caption measures 60 points the fields start at 85; a caption wider than 160
        // puts them at 185. The width is 320 less TextMargin less that start.
        double x = 25 + std::min(widest, 160.0);
        // The column is measured once: an entry added later, however wide, keeps to it.
        driver.Run([&] {
            // This row is added after Show, yet its field must keep to the column measured then.
            section->AddRow(std::make_shared<TextEntryElement>(
                "An entry added once the form is shown, widest of all", std::nullopt,
                std::nullopt));
        });
        for (int row : { 0, 1, 2 }) {
            Ref<UITextField> field = Field(row);
            ASSERT_TRUE(field);
            CGRect frame = driver.Run([&] { return field->frame(); });
            EXPECT_DOUBLE_EQ(frame.origin.x, x);
            EXPECT_DOUBLE_EQ(frame.size.width, 320 - UITableViewCell::TextMargin - x)
                << "the field keeps the captions' margin";
        }
        // Dismissing between cases makes each case show a fresh form and measure its own column.
        Dismiss();
    }
}

TEST_F(TextEntryElementTest, ReturnWalksTheEntriesOfTheSectionAndTheLastClosesTheKeyboard)
{
    auto first = std::make_shared<TextEntryElement>("Server", std::nullopt, std::nullopt);
    auto second = std::make_shared<TextEntryElement>("User", std::nullopt, std::nullopt);
    auto third = std::make_shared<TextEntryElement>("Password", std::nullopt, std::nullopt, true);
    Show({ first, second, third });
    std::vector<Ref<UITextField>> fields { Field(0), Field(1), Field(2) };
    for (auto& f : fields)
        ASSERT_TRUE(f);

    // Focus starts on the first field. Return on a field with a next entry must move the focus on,
    // and the last field, with the default return key, ends editing and leaves no first responder.
    driver.Run([&] { fields[0]->becomeFirstResponder(); });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        driver.Run([&] {
            EXPECT_TRUE(fields[i]->isFirstResponder());
            EXPECT_EQ(fields[i]->returnKeyType(), i < 2 ? UIReturnKeyNext : UIReturnKeyDefault);
        });
        driver.PressReturn(fields[i]);
    }
    EXPECT_FALSE(
        driver.Run([&] { return static_cast<bool>(UITextField::CurrentFirstResponder()); }));
}

// Return in an entry whose successor's row was never shown keeps the focus where it is.
TEST_F(TextEntryElementTest, ReturnBeforeAnEntryWithoutAFieldKeepsTheFocus)
{
    auto shown = std::make_shared<TextEntryElement>("Server", std::nullopt, std::nullopt);
    Show({ shown });
    driver.Run([&] {
        // The loose section puts a never-shown entry after shown. That entry has no field to
        // focus, so Return must leave the focus on shown.
        auto unseen = std::make_shared<TextEntryElement>("User", std::nullopt, std::nullopt);
        auto loose = std::make_shared<FormSection>();
        loose->AddRow(shown);
        loose->AddRow(unseen);
        ASSERT_TRUE(shown->textField);
        shown->textField->becomeFirstResponder();
        shown->textField->PressReturn();
        EXPECT_TRUE(shown->textField->isFirstResponder());
        EXPECT_FALSE(unseen->textField);
    });
}

TEST_F(TextEntryElementTest, TheFieldIsMadeOnceAndMovesWithTheRowAndRowsOutsideASectionFail)
{
    auto entry = std::make_shared<TextEntryElement>("Name", std::nullopt, "x");
    Show({ entry });
    Ref<UITextField> field = Field(0);
    driver.Run([&] {
        // Making the cell again must reuse the element's one field, not make a new one.
        auto again = entry->MakeCell(table);
        EXPECT_EQ(again->contentView()->viewWithTag(FormElement::ControlTag).Get(), field.Get());
        EXPECT_EQ(entry->textField.get(), field.Get());

        // Measuring a caption of nothing is an argument failure.
        auto captionless = std::make_shared<TextEntryElement>(std::nullopt, std::nullopt, "y");
        // captionless is put in a section so that the failure comes from measuring its missing
        // caption and not from having no section.
        auto other = std::make_shared<FormSection>();
        other->AddRow(captionless);
        try {
            captionless->MakeCell(table);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::ArgumentNone);
        }
        // loose belongs to no section, and making its cell must fail with an invalid cast.
        auto loose = std::make_shared<TextEntryElement>("Loose", std::nullopt, "z");
        try {
            loose->MakeCell(table);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::InvalidCast);
        }
    });
}

} // namespace
