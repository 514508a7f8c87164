#pragma once

#include "platform/ui/UITableViewDelegate.h"

#include <memory>

namespace platform {
class UITableView;
class UIViewController;
}
class AppDelegate;
class AccessoryClickMenu;
class SongQueryScreen;
struct NavItem;

// Taps on the random list: a row tap only deselects; the accessory button opens the row menu of
// a random-list song. Main thread only.
class RandomPlaylistTableDelegate : public platform::UITableViewDelegate {
    CALYXO_OBJECT
public:
    // app and its random-list screen outlive the table.
    RandomPlaylistTableDelegate(AppDelegate& app, SongQueryScreen& songs);

    void didSelectRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    // Shows the row menu for the entry: play now or add to the queue.
    void ShowRandomRowMenu(
        const std::shared_ptr<NavItem>& entry, const platform::NSIndexPath& indexPath);

    AppDelegate* app;
    SongQueryScreen* songs;
    // The last row menu, kept while its alert is shown.
    std::shared_ptr<AccessoryClickMenu> menu;
    std::weak_ptr<platform::UIViewController> screen;
};
