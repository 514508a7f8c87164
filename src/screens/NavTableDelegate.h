#pragma once

#include "platform/foundation/BackgroundWorker.h"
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
class AccessoryClickMenu;
class BusyOverlay;
class ViewControllerForList;

// What a tap on a list level does. The references to the screen and its views are weak: the
// screen owns this delegate, and a popped level must be freed. Main thread only, except the
// folder fetch.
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
    // A folder row starts its fetch; the random-list entry opens its screen. The path is
    // always selected.
    std::optional<platform::NSIndexPath> willSelectRowAtIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    // Opens the row action menu for the row.
    void accessoryButtonTappedForRowWithIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    // The folder fetch of a tapped row's entry into nextItems, then the next level; its argument
    // is the row's NSIndexPath. Failures are dropped. A pool thread.
    void FetchFolder(platform::BackgroundWorker& worker,
        platform::BackgroundWorker::DoWorkEventArgs& args, const std::shared_ptr<NavItem>& entry);
    // The rest run on the main thread.
    void EnterBusyState();
    void RestoreBusyState();
    void ShowNoAnswerAlert();
    void PushFolderLevel(const std::shared_ptr<NavItem>& entry);
    void ShowRowMenu(
        const std::shared_ptr<NavItem>& entry, const platform::NSIndexPath& indexPath, bool cached);
    // The now-playing button of a folder level: back to the queue screen as it is now.
    void OnNowPlayingClicked();

    // Set at construction and only read after it, the folder fetch included, like app, screen,
    // table and kind below.
    std::weak_ptr<platform::UINavigationController> navController;
    // The entries this level shows. Main thread only.
    SharedNavItems items;
    // The list of the last level the folder fetch opened, which shares it. Main thread only: the
    // fetch fills a list of its own and hands it over there.
    SharedNavItems nextItems;
    AppDelegate* app = nullptr;
    std::weak_ptr<platform::UITableView> queueTable;
    std::weak_ptr<ViewControllerForList> screen;
    std::weak_ptr<platform::UITableView> table;
    std::weak_ptr<platform::UIActivityIndicatorView> spinner;
    std::weak_ptr<platform::UILabel> overlay;
    // The last row menu, kept while its alert is shown. Main thread only.
    std::shared_ptr<AccessoryClickMenu> menu;
    ListKind kind = ListKind::Index;

private:
    // Whether screen is still the level the user sees. Any thread.
    bool IsCurrentLevel() const;
    // The busy state of this level: the table, spinner and overlay above.
    BusyOverlay LevelBusyOverlay() const;
};
