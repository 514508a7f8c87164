/*
 * Shows and moves the radio checkmark for a choice row. Both methods first find the row's form
 * root through its section. MakeCell compares the row's choiceIndex with the radio group's
 * selectedIndex, while OnRowSelected compares it with the root's SelectedChoice, updates the cells
 * now shown, and records the new choice on the root before the base handling runs.
 */
#include "forms/RadioElement.h"

#include "forms/FormRoot.h"
#include "forms/RadioChoiceGroup.h"
#include "platform/foundation/Failure.h"

using namespace platform;

namespace {

// Walks row, section, root: a missing link is a used-nothing failure, and a grandparent of another
// type is an invalid-cast failure.
std::shared_ptr<FormRoot> RootOf(const FormElement& element)
{
    auto section = element.Parent.lock();
    if (!section)
        throw Failure(FailureKind::UsedNothing, "a radio row that belongs to no section");
    auto parent = section->Parent.lock();
    if (!parent)
        throw Failure(FailureKind::UsedNothing, "a radio row whose section belongs to no form");
    auto root = std::dynamic_pointer_cast<FormRoot>(parent);
    if (!root)
        throw Failure(FailureKind::InvalidCast, "a radio row's section belongs to no form root");
    return root;
}

} // namespace

RadioElement::RadioElement(std::optional<std::string> caption)
    : TextElement(std::move(caption))
{
}

RadioElement::RadioElement(std::optional<std::string> caption, std::optional<std::string> groupKey)
    : TextElement(std::move(caption))
    , groupKey(std::move(groupKey))
{
}

std::shared_ptr<UITableViewCell> RadioElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = TextElement::MakeCell(tableView);
    auto root = RootOf(*this);
    auto group = std::dynamic_pointer_cast<RadioChoiceGroup>(root->choiceGroup);
    if (!group)
        throw Failure(std::string(NoRadioGroupMessage));
    // A reused cell may still carry another row's checkmark, so the accessory is set either way.
    cell->setAccessoryType(choiceIndex == group->selectedIndex ? UITableViewCellAccessoryCheckmark
                                                               : UITableViewCellAccessoryNone);
    return cell;
}

void RadioElement::OnRowSelected(
    DialogViewController& dialog, const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    auto root = RootOf(*this);
    int selected = root->SelectedChoice();
    if (choiceIndex != selected) {
        // A previous choice with no path or no cell now made is skipped; its accessory is set
        // again when MakeCell next builds its cell.
        if (auto previous = root->ChoicePath(selected))
            if (Ref<UITableViewCell> cell = tableView->cellForRowAtIndexPath(*previous))
                cell->setAccessoryType(UITableViewCellAccessoryNone);
        if (Ref<UITableViewCell> cell = tableView->cellForRowAtIndexPath(indexPath))
            cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
        root->SetSelectedChoice(choiceIndex);
    }
    TextElement::OnRowSelected(dialog, tableView, indexPath);
}
