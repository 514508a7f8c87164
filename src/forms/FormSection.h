#pragma once

#include "forms/FormElement.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class FormRoot;

// An ordered list of rows under an optional header and footer. While the section belongs to a
// root that a dialog shows, every change of its rows is mirrored into that table. Main thread.
class FormSection : public FormElement {
public:
    static constexpr std::string_view SectionRowMessage = "(section)";

    FormSection() = default;
    explicit FormSection(std::optional<std::string> caption);
    FormSection(std::optional<std::string> caption, std::optional<std::string> footerText);
    explicit FormSection(std::shared_ptr<platform::UIView> headerView);
    FormSection(
        std::shared_ptr<platform::UIView> headerView, std::shared_ptr<platform::UIView> footerView);

    // Only a header view is ever shown; a header text is kept and read back.
    std::optional<std::string> HeaderAsText() const;
    void SetHeaderAsText(std::optional<std::string> text);
    platform::Ref<platform::UIView> HeaderAsView() const;
    void SetHeaderAsView(std::shared_ptr<platform::UIView> view);
    std::optional<std::string> FooterAsText() const;
    void SetFooterAsText(std::optional<std::string> text);
    platform::Ref<platform::UIView> FooterAsView() const;
    void SetFooterAsView(std::shared_ptr<platform::UIView> view);

    // Nothing for none. Appends the row (its Parent becomes this section) and inserts one table
    // row, without animation, when shown.
    void AddRow(std::shared_ptr<FormElement> element);
    void AddRows(const std::vector<std::shared_ptr<FormElement>>& elements);
    // The elements must not be none and index must lie in 0..RowCount.
    void InsertRows(int index, platform::UITableViewRowAnimation animation,
        const std::vector<std::shared_ptr<FormElement>>& elements);
    void InsertRows(int index, const std::vector<std::shared_ptr<FormElement>>& elements);
    // Nothing for a start outside the rows or a count of 0; a range past the end is cut. The
    // removed rows are neither released nor detached.
    void RemoveRows(int start, int count, platform::UITableViewRowAnimation animation);
    void RemoveRows(int start, int count);
    // Releases every row and reloads the table when shown.
    void ClearRows();

    int RowCount() const { return static_cast<int>(rowList.size()); }
    // Out of range: an argument-out-of-range failure.
    const std::shared_ptr<FormElement>& RowAt(int index) const;
    const std::vector<std::shared_ptr<FormElement>>& Rows() const { return rowList; }
    auto begin() const { return rowList.begin(); }
    auto end() const { return rowList.end(); }

    using FormElement::Release;
    // What a section put into another section as a row shows: a fixed message in a new cell.
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void Release(bool disposing) override;

    // The caption column of the section's text entry rows; 0 × 0 until one of them measures it.
    platform::CGSize entryColumn { 0, 0 };

private:
    using Content = std::variant<std::monostate, std::string, std::shared_ptr<platform::UIView>>;

    // The root the section belongs to and that root's table, when it is shown.
    std::shared_ptr<FormRoot> ShownRoot(platform::Ref<platform::UITableView>& table) const;
    void InsertVisually(int index, int count, platform::UITableViewRowAnimation animation);

    Content headerContent;
    Content footerContent;
    std::vector<std::shared_ptr<FormElement>> rowList;
};
