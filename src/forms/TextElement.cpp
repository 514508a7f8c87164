/*
 * Shows a captioned row, optionally with a detail value at its right, and runs registered actions
 * when the row is tapped. MakeCell fills a new or reused cell from the fields, and OnRowSelected
 * raises Activated on selection.
 */
#include "forms/TextElement.h"

#include "forms/FormToolkit.h"
#include "platform/ui/UILabel.h"

using namespace platform;

TextElement::TextElement(std::optional<std::string> caption)
    : FormElement(std::move(caption))
{
}

TextElement::TextElement(std::optional<std::string> caption, std::optional<std::string> detailText)
    : FormElement(std::move(caption))
    , DetailText(std::move(detailText))
{
}

TextElement::TextElement(std::optional<std::string> caption, ActionList::Action action)
    : FormElement(std::move(caption))
{
    Activated.Add(std::move(action));
}

ActionList::ActionId TextElement::AddActivated(ActionList::Action action)
{
    return Activated.Add(std::move(action));
}

void TextElement::RemoveActivated(ActionList::ActionId id) { Activated.Remove(id); }

std::shared_ptr<UITableViewCell> TextElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(
            DetailText ? UITableViewCellStyleValue1 : UITableViewCellStyleDefault,
            std::string(CellKey));
        cell->setSelectionStyle(Activated.IsEmpty() ? UITableViewCellSelectionStyleNone
                                                    : UITableViewCellSelectionStyleBlue);
    }
    // Cells under this key are shared with other row kinds, so any accessory a former user set is
    // cleared.
    cell->setAccessoryType(UITableViewCellAccessoryNone);
    cell->textLabel()->setText(Caption);
    cell->textLabel()->setTextAlignment(static_cast<UITextAlignment>(CaptionAlignment));
    // Only value-1 cells have a detail label. An absent DetailText writes an empty string, so a
    // reused cell drops its old value.
    if (const Ref<UILabel>& detail = cell->detailTextLabel())
        detail->setText(DetailText ? *DetailText : std::string());
    return cell;
}

void TextElement::OnRowSelected(
    DialogViewController&, const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    if (!Activated.IsEmpty())
        Activated.Raise();
    // The row is deselected, with animation, whether or not any action ran, so it never stays
    // highlighted.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

std::optional<std::string> TextElement::SummaryText() { return Caption; }
