#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/Object.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>

namespace platform {

class UITableView;

// A height answer that means "the table's default".
inline constexpr CGFloat UITableViewDefaultHeight = -1.0;

// What a table tells about taps and asks about layout. As with the data source, only exported
// callbacks are called; the answer used without one is given below.
class UITableViewDelegate : public virtual Object {
    CALYXO_OBJECT
public:
    // "tableView:willSelectRowAtIndexPath:" (absent: the path). Nothing cancels the selection.
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "tableView:didSelectRowAtIndexPath:", "tableView:didDeselectRowAtIndexPath:"
    virtual void didSelectRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    virtual void didDeselectRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "tableView:accessoryButtonTappedForRowWithIndexPath:", only for the detail-disclosure
    // button accessory.
    virtual void accessoryButtonTappedForRowWithIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "tableView:heightForRowAtIndexPath:" (absent: the table's rowHeight)
    virtual CGFloat heightForRowAtIndexPath(
        const Ref<UITableView>& tableView, const NSIndexPath& indexPath);
    // "tableView:viewForHeaderInSection:", "tableView:viewForFooterInSection:" (absent: none)
    virtual std::shared_ptr<UIView> viewForHeaderInSection(
        const Ref<UITableView>& tableView, int section);
    virtual std::shared_ptr<UIView> viewForFooterInSection(
        const Ref<UITableView>& tableView, int section);
    // "tableView:heightForHeaderInSection:", "tableView:heightForFooterInSection:" (absent or
    // UITableViewDefaultHeight: the table's default for what the section shows)
    virtual CGFloat heightForHeaderInSection(const Ref<UITableView>& tableView, int section);
    virtual CGFloat heightForFooterInSection(const Ref<UITableView>& tableView, int section);
};

// One object that is both data source and delegate.
class UITableViewSource : public UITableViewDataSource, public UITableViewDelegate {
    CALYXO_OBJECT
};

} // namespace platform
