#pragma once

#include "forms/FormElement.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UITextField.h"

#include <memory>
#include <optional>
#include <string>

// A row with a caption and a one-line text field, plain or secure. Text follows every edit, so
// reading it at any time gives what the user typed last. All text entries of a section line up
// their fields at one x, after the widest caption. Main thread.
class TextEntryElement : public FormElement {
public:
    static constexpr std::string_view CellKey = "FormTextEntry";

    TextEntryElement(std::optional<std::string> caption, std::optional<std::string> placeholderText,
        std::optional<std::string> text, bool isSecure = false);

    // The text; for a secure entry a mask of fixed length instead, so a secret never shows in
    // a summary row.
    std::optional<std::string> SummaryText() override;
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void Release(bool disposing) override;
    using FormElement::Release;

    platform::CGSize MeasureEntryColumn(const platform::Ref<platform::UITableView>& tableView,
        const std::shared_ptr<platform::UITableViewCell>& cell);

    void OnEntryChanged();
    bool OnEntryReturnKey(const platform::Ref<platform::UITextField>& field);
    void OnEntryEditingStarted();

    // The caption font the entry column is measured with.
    static const platform::UIFontRef& captionFont();

    std::optional<std::string> Text;
    std::shared_ptr<platform::UITextField> textField;
    std::optional<std::string> PlaceholderText;
    bool IsSecure = false;

private:
    class FieldDelegate;

    // The text entries of this element's section that come after it.
    std::shared_ptr<TextEntryElement> NextEntry();

    std::shared_ptr<FieldDelegate> fieldDelegate;
};
