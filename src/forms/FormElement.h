#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class DialogViewController;

// One row of a form, and the base of the containers (sections and roots) as well. Elements are
// always owned by std::shared_ptr: the section holding a row owns it, and the controls an
// element puts into cells reach it only weakly.
//
// Every operation runs on the main thread. Failures are not caught here; they reach the table
// callback that asked.
class FormElement : public std::enable_shared_from_this<FormElement> {
public:
    // The key of the cell the base makes; every element class that reuses cells has its own.
    static constexpr std::string_view CellKey = "FormElement";
    // Tags of the controls elements put into a cell's content view.
    static constexpr int ControlTag = 1;
    static constexpr int ValueLabelTag = 2;

    FormElement() = default;
    explicit FormElement(std::optional<std::string> caption);
    FormElement(const FormElement&) = delete;
    FormElement& operator=(const FormElement&) = delete;
    virtual ~FormElement();

    // Releases the element's platform objects: Release(true).
    void Release();

    // The row was tapped. Does nothing by default.
    virtual void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath);
    // A short text standing for the element in its container's row; empty by default.
    virtual std::optional<std::string> SummaryText();
    // The row's cell, filled. By default a new plain cell with the base key, nothing set on it.
    virtual std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView);
    // Drops the element's controls when disposing. Nothing by default.
    virtual void Release(bool disposing);

    // Removes the view with the tag from the cell's content view, so that a reused cell does not
    // keep another element's control.
    static void RemoveTaggedView(const platform::Ref<platform::UITableViewCell>& cell, int tag);

    // The container: the section of a row, the root of a section. Set by the container when it
    // takes the element; a removed element keeps pointing at its former container.
    std::weak_ptr<FormElement> Parent;
    std::optional<std::string> Caption;
};
