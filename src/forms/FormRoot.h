#pragma once

#include "forms/ChoiceGroup.h"
#include "forms/FormElement.h"
#include "forms/FormSection.h"
#include "platform/ui/UITableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The top of a form: an ordered list of sections. A root is also a row of another form, whose
// tap opens it as a screen of its own; with a choice group it is a choice list whose row shows
// the choice. While a dialog shows the root, every change of its sections is mirrored into the
// dialog's table. Main thread.
class FormRoot : public FormElement {
public:
    // The reuse key of every root row's cell.
    static constexpr std::string_view RootCellKey = "FormRoot";

    // No summary: a one-label row.
    explicit FormRoot(std::optional<std::string> caption);
    // The row's detail shows the summary of that row of that section.
    FormRoot(std::optional<std::string> caption, int summarySection, int summaryRow);
    FormRoot(std::optional<std::string> caption, std::shared_ptr<ChoiceGroup> group);

    // Nothing for none; the section's Parent becomes this root.
    void AddSection(std::shared_ptr<FormSection> section);
    void AddSections(const std::vector<std::shared_ptr<FormSection>>& sections);
    // Nothing for an index outside 0..SectionCount. The sections must not be none.
    void InsertSections(int index, platform::UITableViewRowAnimation animation,
        const std::vector<std::shared_ptr<FormSection>>& sections);
    void InsertSection(int index, std::shared_ptr<FormSection> section);
    // Nothing for an index outside the sections. A removed section keeps its Parent.
    void RemoveSectionAt(int index, platform::UITableViewRowAnimation animation);
    void RemoveSectionAt(int index);
    void RemoveSection(
        const std::shared_ptr<FormSection>& section, platform::UITableViewRowAnimation animation);
    void RemoveSection(const std::shared_ptr<FormSection>& section);
    // Releases every section and reloads the attached table.
    void ClearSections();

    int SectionCount() const { return static_cast<int>(sectionList.size()); }
    // Out of range: an argument-out-of-range failure.
    const std::shared_ptr<FormSection>& SectionAt(int index) const;
    // By identity; -1 when absent.
    int PositionOf(const FormElement* section) const;
    const std::vector<std::shared_ptr<FormSection>>& Sections() const { return sectionList; }
    auto begin() const { return sectionList.begin(); }
    auto end() const { return sectionList.end(); }

    // The chosen radio row's number; -1 without a radio choice group, where setting it does
    // nothing.
    int SelectedChoice() const;
    void SetSelectedChoice(int index);
    // The index path of the radio row with that number, counting radio rows only; none without
    // a radio choice group or when no row has it.
    std::optional<platform::NSIndexPath> ChoicePath(int index) const;
    // Numbers the radio rows across the whole root and notes whether a row sizes itself.
    void PrepareForDisplay();

    // Called with the controller a tap of this root's row made, before it is shown.
    virtual void OnNestedControllerCreated(DialogViewController& controller);

    using FormElement::Release;
    // Opens this root as a screen of its own over the tapping form.
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void Release(bool disposing) override;

    // The table of the dialog showing this root, not owned; nothing when none shows it.
    platform::Ref<platform::UITableView> AttachedTable() const { return attachedTable.lock(); }
    void SetAttachedTable(const platform::Ref<platform::UITableView>& table);

    std::shared_ptr<ChoiceGroup> choiceGroup;
    int summarySectionIndex = 0;
    int summaryRowIndex = 0;
    // Some row gives its own height; once set it stays set.
    bool hasSizedRows = false;

private:
    std::weak_ptr<platform::UITableView> attachedTable;
    std::vector<std::shared_ptr<FormSection>> sectionList;
};
