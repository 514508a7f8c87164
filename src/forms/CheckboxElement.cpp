/*
 * A row that toggles a checkmark. The accessory mirrors IsChecked when the cell is made and again
 * on each tap, after which the base row handling runs.
 */
#include "forms/CheckboxElement.h"

using namespace platform;

namespace {

UITableViewCellAccessoryType CheckAccessory(bool checked)
{
    return checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
}

} // namespace

CheckboxElement::CheckboxElement(std::optional<std::string> caption)
    : TextElement(std::move(caption))
{
}

CheckboxElement::CheckboxElement(std::optional<std::string> caption, bool isChecked)
    : TextElement(std::move(caption))
    , IsChecked(isChecked)
{
}

CheckboxElement::CheckboxElement(
    std::optional<std::string> caption, bool isChecked, std::optional<std::string> groupKey)
    : TextElement(std::move(caption))
    , groupKey(std::move(groupKey))
    , IsChecked(isChecked)
{
}

std::shared_ptr<UITableViewCell> CheckboxElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = TextElement::MakeCell(tableView);
    // Each new cell takes its accessory from the current value, so a rebuilt table shows the right
    // state.
    cell->setAccessoryType(CheckAccessory(IsChecked));
    return cell;
}

void CheckboxElement::OnRowSelected(
    DialogViewController& dialog, const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    // The value is turned over before the base handling, so Activated handlers already see the new
    // value.
    IsChecked = !IsChecked;
    tableView->cellForRowAtIndexPath(indexPath)->setAccessoryType(CheckAccessory(IsChecked));
    TextElement::OnRowSelected(dialog, tableView, indexPath);
}
