#pragma once

#include "forms/TextElement.h"

// One choice of a choice list: the row of the root's chosen choice carries the checkmark, and
// tapping a row makes it the chosen one. The row must lie in a section of a root with a radio
// choice group.
class RadioElement : public TextElement {
public:
    static constexpr std::string_view NoRadioGroupMessage
        = "A radio row needs a form with a radio choice group";

    explicit RadioElement(std::optional<std::string> caption);
    RadioElement(std::optional<std::string> caption, std::optional<std::string> groupKey);

    using TextElement::Release;
    // A grandparent that is no root: invalid-cast failure; a root without a radio choice group:
    // a failure with NoRadioGroupMessage.
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    // Moves the checkmark here (the previous row's only when it is on screen), then raises
    // Activated and deselects the row.
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    std::optional<std::string> groupKey;
    // The row's number among the radio rows of its root; numbered when the root is prepared.
    int choiceIndex = 0;
};
