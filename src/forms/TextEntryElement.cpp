/*
 * Shows an editable one-line text row whose field is built once per element and moved into each
 * cell it is shown in. Edits flow from the field's editing events into Text. The return key,
 * through FieldDelegate, moves the focus to the next text entry of the same section or ends
 * editing. The field's x comes from a column width measured once per section over all its entries'
 * captions and cached on the section. Release detaches the delegate and drops the field.
 */
#include "forms/TextEntryElement.h"

#include "forms/FormToolkit.h"
#include "forms/ParentSection.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr const char* SecureSummaryMask = "\u2022\u2022\u2022\u2022\u2022\u2022";
// Marks the field so RemoveTaggedView finds it in a reused cell.
constexpr int EntryTag = 1;
constexpr double CaptionGap = 25;
constexpr double WidestCaption = 160;

} // namespace

// The field holds its delegate weakly and may outlive the element in a reused cell.
class TextEntryElement::FieldDelegate : public UITextFieldDelegate {
public:
    explicit FieldDelegate(std::weak_ptr<TextEntryElement> owner)
        : owner(std::move(owner))
    {
    }

    bool textFieldShouldReturn(const Ref<UITextField>& field) override
    {
        auto element = owner.lock();
        // With the element gone there is nothing to move the focus to, so true is returned.
        return element ? element->OnEntryReturnKey(field) : true;
    }

    void textFieldDidBeginEditing(const Ref<UITextField>&) override
    {
        if (auto element = owner.lock())
            element->OnEntryEditingStarted();
    }

private:
    std::weak_ptr<TextEntryElement> owner;
};

TextEntryElement::TextEntryElement(std::optional<std::string> caption,
    std::optional<std::string> placeholderText, std::optional<std::string> text, bool isSecure)
    : Text(std::move(text))
    , PlaceholderText(std::move(placeholderText))
    , IsSecure(isSecure)
{
    Caption = std::move(caption);
}

const UIFontRef& TextEntryElement::captionFont()
{
    static const UIFontRef font = UIFont::boldSystemFontOfSize(17);
    return font;
}

std::optional<std::string> TextEntryElement::SummaryText()
{
    if (IsSecure && Text && !Text->empty())
        return std::string(SecureSummaryMask);
    return Text;
}

CGSize TextEntryElement::MeasureEntryColumn(
    const Ref<UITableView>&, const std::shared_ptr<UITableViewCell>&)
{
    std::shared_ptr<FormSection> section = forms_detail::ParentSection(*this);
    // A measured width is never 0, because CaptionGap is added, so 0 marks a section not yet
    // measured.
    if (section->entryColumn.width != 0)
        return section->entryColumn;
    CGSize widest = CGSizeMake(-1, -1);
    for (int i = 0; i < section->RowCount(); ++i) {
        auto entry = std::dynamic_pointer_cast<TextEntryElement>(section->RowAt(i));
        if (!entry)
            continue;
        CGSize size = sizeWithFont(entry->Caption, captionFont());
        if (size.width > widest.width)
            widest = size;
    }
    // Example: captions 90 and 200 wide give 25 + 160 = 185, while only a 90-wide one gives 115.
    // The height is the widest caption's.
    section->entryColumn
        = CGSizeMake(CaptionGap + std::min(widest.width, WidestCaption), widest.height);
    return section->entryColumn;
}

std::shared_ptr<UITableViewCell> TextEntryElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    // Removes whatever field an earlier row left in a reused cell, this element's own included;
    // the field is added back below.
    RemoveTaggedView(cell, EntryTag);

    if (!textField) {
        CGSize column = MeasureEntryColumn(tableView, cell);
        // Example: a 320 by 44 content view and a 185 by 21 column give y = 10.5 and a width of
        // 320 − margin − 185, never below 0.
        CGRect bounds = cell->contentView()->bounds();
        // The field keeps the same trailing margin as the row's texts.
        CGRect frame = CGRectMake(column.width, (bounds.size.height - column.height) / 2 - 1,
            std::max(0.0, bounds.size.width - UITableViewCell::TextMargin - column.width),
            column.height);
        auto field = std::make_shared<UITextField>(frame);
        field->setTag(EntryTag);
        field->setPlaceholder(PlaceholderText);
        field->setSecureTextEntry(IsSecure);
        field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
        field->setAutocorrectionType(UITextAutocorrectionTypeNo);
        field->setText(Text.value_or(std::string()));
        field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        textField = field;

        // The pointer is weak because the field owned by this element keeps the handler; a strong
        // pointer would keep the element alive through its own field.
        std::weak_ptr<TextEntryElement> self
            = std::static_pointer_cast<TextEntryElement>(shared_from_this());
        field->AddHandler(
            UIControlEventAllEditingEvents, [self](const std::shared_ptr<UIControl>&) {
                if (auto element = self.lock())
                    element->OnEntryChanged();
            });
        // Stored on the element because the field holds its delegate only weakly.
        fieldDelegate = std::make_shared<FieldDelegate>(self);
        field->setDelegate(fieldDelegate);
    }

    cell->textLabel()->setText(Caption);
    cell->contentView()->addSubview(textField);
    return cell;
}

void TextEntryElement::OnEntryChanged()
{
    if (textField)
        Text = textField->text();
}

std::shared_ptr<TextEntryElement> TextEntryElement::NextEntry()
{
    std::shared_ptr<FormSection> section = forms_detail::ParentSection(*this);
    bool after = false;
    for (int i = 0; i < section->RowCount(); ++i) {
        std::shared_ptr<FormElement> row = section->RowAt(i);
        // Rows are matched by address, so the scan finds this row and then returns the first text
        // entry after it; other row kinds are skipped.
        if (row.get() == this) {
            after = true;
            continue;
        }
        if (after)
            if (auto entry = std::dynamic_pointer_cast<TextEntryElement>(row))
                return entry;
    }
    return nullptr;
}

bool TextEntryElement::OnEntryReturnKey(const Ref<UITextField>&)
{
    if (auto next = NextEntry()) {
        // A following entry whose row was never shown has no field to take the focus; then
        // nothing happens, so this field keeps it (true would end its editing).
        if (!next->textField)
            return false;
        next->textField->becomeFirstResponder();
    } else if (textField) {
        textField->resignFirstResponder();
    }
    return true;
}

void TextEntryElement::OnEntryEditingStarted()
{
    // The key type is chosen each time editing starts, so the key reads Next only while a later
    // entry exists.
    if (textField)
        textField->setReturnKeyType(NextEntry() ? UIReturnKeyNext : UIReturnKeyDefault);
}

void TextEntryElement::Release(bool disposing)
{
    if (!disposing)
        return;
    // The delegate is detached first, so a field still held by a cell no longer calls back into
    // this element.
    if (textField)
        textField->setDelegate(nullptr);
    textField = nullptr;
    fieldDelegate = nullptr;
}
