#pragma once

#include "forms/TextElement.h"

// A row that is checked or not; each tap turns it over.
class CheckboxElement : public TextElement {
public:
    explicit CheckboxElement(std::optional<std::string> caption);
    CheckboxElement(std::optional<std::string> caption, bool isChecked);
    CheckboxElement(
        std::optional<std::string> caption, bool isChecked, std::optional<std::string> groupKey);

    using TextElement::Release;
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    // Turns IsChecked over and shows it, then raises Activated and deselects the row.
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    std::optional<std::string> groupKey;
    bool IsChecked = false;
};
