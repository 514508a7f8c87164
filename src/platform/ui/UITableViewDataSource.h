#pragma once

#include "platform/foundation/Ref.h"
#include "platform/runtime/Object.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class UITableView;

// What a table asks about its rows. The table calls only the optional callbacks whose selector
// the object's class (or a base) exports in the runtime; without one it uses the answer given
// below. numberOfRowsInSection and cellForRowAtIndexPath are always asked.
class UITableViewDataSource : public virtual Object {
    CALYXO_OBJECT
public:
    // "tableView:numberOfRowsInSection:"
    virtual int numberOfRowsInSection(const Ref<UITableView>& tableView, int section);
    // "tableView:cellForRowAtIndexPath:"
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "numberOfSectionsInTableView:" (absent: 1)
    virtual int numberOfSectionsInTableView(const Ref<UITableView>& tableView);
    // "tableView:titleForHeaderInSection:", "tableView:titleForFooterInSection:" (absent: none)
    virtual std::optional<std::string> titleForHeaderInSection(
        const Ref<UITableView>& tableView, int section);
    virtual std::optional<std::string> titleForFooterInSection(
        const Ref<UITableView>& tableView, int section);
    // "tableView:canEditRowAtIndexPath:" (absent: true)
    virtual bool canEditRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "tableView:canMoveRowAtIndexPath:" (absent: false)
    virtual bool canMoveRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "tableView:moveRowAtIndexPath:toIndexPath:", after the user moved a row in editing mode.
    virtual void moveRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& from, const NSIndexPath& to);
    // "tableView:commitEditingStyle:forRowAtIndexPath:", after the user deleted a row.
    virtual void commitEditingStyle(const Ref<UITableView>& tableView,
        UITableViewCellEditingStyle style, const NSIndexPath& indexPath);
};

} // namespace platform
