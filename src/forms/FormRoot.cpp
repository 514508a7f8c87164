/*
 * Keeps a root's ordered sections and mirrors each change into the attached table, when there is
 * one, as matching section inserts, deletes or a full reload. As a row inside another form, the
 * root shows its caption with a summary and, when tapped, opens a pushed DialogViewController on
 * itself. A root may carry a choice group; with a radio group its radio rows are numbered by
 * PrepareForDisplay, and the selection is read and set through SelectedChoice and
 * SetSelectedChoice.
 */
#include "forms/FormRoot.h"

#include "forms/CheckboxElement.h"
#include "forms/DialogViewController.h"
#include "forms/IRowHeightElement.h"
#include "forms/RadioChoiceGroup.h"
#include "forms/RadioElement.h"
#include "forms/SwitchElement.h"
#include "platform/foundation/Failure.h"
#include "platform/ui/UILabel.h"

#include <algorithm>

using namespace platform;

// A summary section of -1 means the root's row shows no summary of its own rows.
FormRoot::FormRoot(std::optional<std::string> caption)
    : FormElement(std::move(caption))
    , summarySectionIndex(-1)
{
}

// The root's row shows the summary text of the row at these positions, when both are in range.
FormRoot::FormRoot(std::optional<std::string> caption, int summarySection, int summaryRow)
    : FormElement(std::move(caption))
    , summarySectionIndex(summarySection)
    , summaryRowIndex(summaryRow)
{
}

FormRoot::FormRoot(std::optional<std::string> caption, std::shared_ptr<ChoiceGroup> group)
    : FormElement(std::move(caption))
    , choiceGroup(std::move(group))
{
}

void FormRoot::SetAttachedTable(const Ref<UITableView>& table) { attachedTable = table.Shared(); }

void FormRoot::AddSection(std::shared_ptr<FormSection> section)
{
    // A null section is ignored, so callers may pass one not yet made.
    if (!section)
        return;
    section->Parent = weak_from_this();
    sectionList.push_back(std::move(section));
    // The new section is last, so the table inserts exactly one section at SectionCount() - 1.
    if (Ref<UITableView> table = AttachedTable())
        table->insertSections(NSIndexSet::indexSetWithIndexesInRange({ SectionCount() - 1, 1 }),
            UITableViewRowAnimationNone);
}

void FormRoot::AddSections(const std::vector<std::shared_ptr<FormSection>>& sections)
{
    for (const auto& section : sections)
        AddSection(section);
}

void FormRoot::InsertSections(int index, UITableViewRowAnimation animation,
    const std::vector<std::shared_ptr<FormSection>>& sections)
{
    // An index equal to SectionCount appends; anything outside 0..SectionCount is ignored without
    // a failure.
    if (index < 0 || index > SectionCount())
        return;
    // Every section is checked before any is changed, so a null leaves the list and the table
    // untouched.
    if (std::ranges::any_of(sections, [](const auto& section) { return !section; }))
        throw Failure(FailureKind::ArgumentNone, "sections to insert must not be none");
    for (const auto& section : sections)
        section->Parent = weak_from_this();
    sectionList.insert(sectionList.begin() + index, sections.begin(), sections.end());
    if (Ref<UITableView> table = AttachedTable())
        table->insertSections(
            NSIndexSet::indexSetWithIndexesInRange({ index, static_cast<int>(sections.size()) }),
            animation);
}

void FormRoot::InsertSection(int index, std::shared_ptr<FormSection> section)
{
    InsertSections(index, UITableViewRowAnimationNone, { std::move(section) });
}

void FormRoot::RemoveSectionAt(int index, UITableViewRowAnimation animation)
{
    // An out-of-range index is ignored.
    if (index < 0 || index >= SectionCount())
        return;
    sectionList.erase(sectionList.begin() + index);
    if (Ref<UITableView> table = AttachedTable())
        table->deleteSections(NSIndexSet::indexSetWithIndex(index), animation);
}

void FormRoot::RemoveSectionAt(int index) { RemoveSectionAt(index, UITableViewRowAnimationFade); }

void FormRoot::RemoveSection(
    const std::shared_ptr<FormSection>& section, UITableViewRowAnimation animation)
{
    if (!section)
        return;
    int index = PositionOf(section.get());
    if (index != -1)
        RemoveSectionAt(index, animation);
}

void FormRoot::RemoveSection(const std::shared_ptr<FormSection>& section)
{
    RemoveSection(section, UITableViewRowAnimationFade);
}

void FormRoot::ClearSections()
{
    // The list is emptied before the sections are released, so nothing released can still reach
    // them through this root.
    auto sections = std::move(sectionList);
    sectionList.clear();
    for (const auto& section : sections)
        section->Release();
    if (Ref<UITableView> table = AttachedTable())
        table->reloadData();
}

const std::shared_ptr<FormSection>& FormRoot::SectionAt(int index) const
{
    // Unlike the insert and remove methods, an out-of-range position here is a failure.
    if (index < 0 || index >= SectionCount())
        throw Failure(FailureKind::ArgumentOutOfRange, "no section at that position of the form");
    return sectionList[static_cast<std::size_t>(index)];
}

int FormRoot::PositionOf(const FormElement* section) const
{
    // Compares by address and gives -1 when the section is not in this root.
    for (std::size_t i = 0; i < sectionList.size(); ++i)
        if (sectionList[i].get() == section)
            return static_cast<int>(i);
    return -1;
}

int FormRoot::SelectedChoice() const
{
    // Gives -1 when the root has no choice group or one that is not a radio group.
    auto radio = std::dynamic_pointer_cast<RadioChoiceGroup>(choiceGroup);
    return radio ? radio->selectedIndex : -1;
}

void FormRoot::SetSelectedChoice(int index)
{
    if (auto radio = std::dynamic_pointer_cast<RadioChoiceGroup>(choiceGroup))
        radio->selectedIndex = index;
}

std::optional<NSIndexPath> FormRoot::ChoicePath(int index) const
{
    // Gives none without a radio group, or when index is at or beyond the number of radio rows.
    if (!std::dynamic_pointer_cast<RadioChoiceGroup>(choiceGroup))
        return std::nullopt;
    int count = 0;
    for (int section = 0; section < SectionCount(); ++section) {
        int row = 0;
        for (const auto& element : *sectionList[static_cast<std::size_t>(section)]) {
            if (!dynamic_cast<RadioElement*>(element.get()))
                continue;
            if (count == index)
                return NSIndexPath::indexPathForRow(row, section);
            ++count;
            ++row;
        }
    }
    return std::nullopt;
}

void FormRoot::PrepareForDisplay()
{
    // Radio rows are numbered consecutively across all sections from 0: two sections holding 2 and
    // 3 radios get 0 to 4.
    int choice = 0;
    for (const auto& section : sectionList)
        for (const auto& element : *section) {
            if (auto* radio = dynamic_cast<RadioElement*>(element.get()))
                radio->choiceIndex = choice++;
            // hasSizedRows is only ever set here, never cleared.
            if (dynamic_cast<IRowHeightElement*>(element.get()))
                hasSizedRows = true;
        }
}

void FormRoot::OnNestedControllerCreated(DialogViewController&) { }

void FormRoot::OnRowSelected(
    DialogViewController& dialog, const Ref<UITableView>&, const NSIndexPath&)
{
    // The nested controller shares this root rather than a copy, so changes made on the opened
    // screen show here.
    auto controller = std::make_shared<DialogViewController>(
        std::static_pointer_cast<FormRoot>(shared_from_this()), true);
    // The hook runs before the controller is shown, so a subclass can adjust it first.
    OnNestedControllerCreated(*controller);
    dialog.ShowController(controller);
}

std::shared_ptr<UITableViewCell> FormRoot::MakeCell(const Ref<UITableView>& tableView)
{
    // Value1 gives the cell a detail label for the summary; the default style has none.
    UITableViewCellStyle style
        = summarySectionIndex == -1 ? UITableViewCellStyleDefault : UITableViewCellStyleValue1;
    std::shared_ptr<UITableViewCell> cell
        = tableView->dequeueReusableCellWithIdentifier(std::string(RootCellKey));
    // Roots with and without a summary share the key; a cell of the other style would lack the
    // detail label or show a stale summary.
    if (!cell || cell->style() != style) {
        cell = std::make_shared<UITableViewCell>(style, std::string(RootCellKey));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    cell->textLabel()->setText(Caption);

    // A radio root summarises with the selected radio row's own summary text and returns as soon
    // as it is found; if no radio row has the selected position, the detail label is left as set
    // before.
    if (auto radio = std::dynamic_pointer_cast<RadioChoiceGroup>(choiceGroup)) {
        int count = 0;
        for (const auto& section : sectionList)
            for (const auto& element : *section) {
                if (!dynamic_cast<RadioElement*>(element.get()))
                    continue;
                if (count++ == radio->selectedIndex) {
                    cell->detailTextLabel()->setText(element->SummaryText());
                    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
                    return cell;
                }
            }
    } else if (choiceGroup) {
        // Any other choice group shows how many checkboxes are checked plus switches are on, e.g.
        // 2 checked and 1 on shows 3.
        int on = 0;
        for (const auto& section : sectionList)
            for (const auto& element : *section) {
                if (auto* box = dynamic_cast<CheckboxElement*>(element.get());
                    box && box->IsChecked)
                    ++on;
                if (auto* toggle = dynamic_cast<SwitchElement*>(element.get());
                    toggle && toggle->IsOn)
                    ++on;
            }
        cell->detailTextLabel()->setText(std::to_string(on));
    } else if (summarySectionIndex != -1 && summarySectionIndex < SectionCount()
        && summaryRowIndex < SectionAt(summarySectionIndex)->RowCount()) {
        cell->detailTextLabel()->setText(
            SectionAt(summarySectionIndex)->RowAt(summaryRowIndex)->SummaryText());
    }
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void FormRoot::Release(bool disposing)
{
    // Release(false) does nothing.
    if (!disposing)
        return;
    // The table is dropped before the sections are cleared.
    attachedTable.reset();
    ClearSections();
}
