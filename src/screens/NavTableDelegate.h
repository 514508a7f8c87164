#pragma once

#include "platform/ui/UITableViewDelegate.h"
#include "screens/ListKind.h"
#include "screens/SharedNavItems.h"

#include <memory>

namespace platform {
class UIActivityIndicatorView;
class UILabel;
class UINavigationController;
class UITableView;
}
class AppDelegate;
class ViewControllerForList;

// What a tap on a list level does. The references to the screen and its views are weak: the
// screen owns this delegate, and a popped level must be freed. Main thread only.
class NavTableDelegate : public platform::UITableViewDelegate {
    CALYXO_OBJECT
public:
    // Native construction: only the list for the next level.
    NavTableDelegate();
    // Takes the navigation controller and the queue table from app (which outlives every
    // level) and the table, spinner and overlay from the screen's outlets.
    NavTableDelegate(AppDelegate* app, SharedNavItems items,
        const std::shared_ptr<ViewControllerForList>& screen, ListKind kind);

    void didSelectRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    std::weak_ptr<platform::UINavigationController> navController;
    SharedNavItems items;
    // Filled by the folder fetch for the next level, which then shares it.
    SharedNavItems nextItems;
    AppDelegate* app = nullptr;
    std::weak_ptr<platform::UITableView> queueTable;
    std::weak_ptr<ViewControllerForList> screen;
    std::weak_ptr<platform::UITableView> table;
    std::weak_ptr<platform::UIActivityIndicatorView> spinner;
    std::weak_ptr<platform::UILabel> overlay;
    ListKind kind = ListKind::Index;
};
