/*
 * Registers the table data source, delegate and combined source classes with the runtime, and
 * gives the answers each callback falls back to. The data source defaults to no rows, no cell, one
 * section, no titles, and rows that are editable but not movable, and it does nothing on a move or
 * commit. The delegate keeps the tapped path, ignores taps and accessory buttons, takes the row
 * height from the table, and leaves header and footer views and heights to the table's default.
 */
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"

namespace platform {

const ClassInfo& UITableViewDataSource::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UITableViewDataSource, Object>("UITableViewDataSource")
              .NoFactory()
              .Register();
    return info;
}

// Zero rows for every section when not overridden.
int UITableViewDataSource::numberOfRowsInSection(const Ref<UITableView>&, int) { return 0; }
std::shared_ptr<UITableViewCell> UITableViewDataSource::cellForRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath&)
{
    return nullptr;
}
int UITableViewDataSource::numberOfSectionsInTableView(const Ref<UITableView>&) { return 1; }
std::optional<std::string> UITableViewDataSource::titleForHeaderInSection(
    const Ref<UITableView>&, int)
{
    return std::nullopt;
}
std::optional<std::string> UITableViewDataSource::titleForFooterInSection(
    const Ref<UITableView>&, int)
{
    return std::nullopt;
}
bool UITableViewDataSource::canEditRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&)
{
    return true;
}
bool UITableViewDataSource::canMoveRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&)
{
    return false;
}
void UITableViewDataSource::moveRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath&, const NSIndexPath&)
{
}
void UITableViewDataSource::commitEditingStyle(
    const Ref<UITableView>&, UITableViewCellEditingStyle, const NSIndexPath&)
{
}

const ClassInfo& UITableViewDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UITableViewDelegate, Object>("UITableViewDelegate").NoFactory().Register();
    return info;
}

std::optional<NSIndexPath> UITableViewDelegate::willSelectRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath& indexPath)
{
    // The path comes back unchanged, so the tapped row is the one selected.
    return indexPath;
}
void UITableViewDelegate::didSelectRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&) { }
void UITableViewDelegate::didDeselectRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&) { }
void UITableViewDelegate::accessoryButtonTappedForRowWithIndexPath(
    const Ref<UITableView>&, const NSIndexPath&)
{
}
CGFloat UITableViewDelegate::heightForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath&)
{
    // Reads the table's current rowHeight on every call, so a later change to it applies to rows
    // asked afterwards.
    return tableView->rowHeight();
}
std::shared_ptr<UIView> UITableViewDelegate::viewForHeaderInSection(const Ref<UITableView>&, int)
{
    return nullptr;
}
std::shared_ptr<UIView> UITableViewDelegate::viewForFooterInSection(const Ref<UITableView>&, int)
{
    return nullptr;
}
CGFloat UITableViewDelegate::heightForHeaderInSection(const Ref<UITableView>&, int)
{
    // The sentinel that the header declares as meaning the table's default.
    return UITableViewDefaultHeight;
}
CGFloat UITableViewDelegate::heightForFooterInSection(const Ref<UITableView>&, int)
{
    return UITableViewDefaultHeight;
}

const ClassInfo& UITableViewSource::StaticClass()
{
    // Registered with UITableViewDataSource as its base, although in C++ it also derives from
    // UITableViewDelegate.
    static const ClassInfo& info
        = ClassBuilder<UITableViewSource, UITableViewDataSource>("UITableViewSource")
              .NoFactory()
              .Register();
    return info;
}

} // namespace platform
