#pragma once

#include "forms/ActionList.h"
#include "forms/FormElement.h"

// A row with a caption and, when DetailText is given, a value at its right. Tapping it raises
// Activated. Its cells (shared with the multi-line, radio, checkbox and date rows) use one key.
class TextElement : public FormElement {
public:
    static constexpr std::string_view CellKey = "FormText";

    explicit TextElement(std::optional<std::string> caption);
    TextElement(std::optional<std::string> caption, std::optional<std::string> detailText);
    TextElement(std::optional<std::string> caption, ActionList::Action action);

    using FormElement::Release;
    // Raises Activated, then deselects the row.
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    // The caption.
    std::optional<std::string> SummaryText() override;
    // A new cell is of the value-1 style when the element has a detail text, and highlights
    // when it has actions; a reused cell keeps the style it was made with, so a detail text
    // shows only on a cell that has a detail label.
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;

    ActionList::ActionId AddActivated(ActionList::Action action);
    void RemoveActivated(ActionList::ActionId id);

    std::optional<std::string> DetailText;
    ActionList Activated;
    // The platform text alignment of the caption.
    int CaptionAlignment = 0;
};
