#pragma once

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableViewDelegate.h"

#include <memory>

namespace platform {
class UITableView;
}
class AppDelegate;
class SongQueryScreen;
struct NavItem;

// Taps on the search results: a row tap only puts the keyboard away; the accessory button opens
// the result menu. Main thread only.
class SearchResultTableDelegate : public platform::UITableViewDelegate {
    CALYXO_OBJECT
public:
    // app and its search screen outlive the table.
    SearchResultTableDelegate(AppDelegate& app, SongQueryScreen& screen);

    void didSelectRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    // The menu of one result: plays it now or appends it to the queue. Unlike a list row's menu
    // it appends the row's own entry, at once, without a worker. Its alert keeps it while shown.
    class AccessoryClickMenu : public platform::UIAlertViewDelegate {
        CALYXO_OBJECT
    public:
        AccessoryClickMenu(AppDelegate& app, std::shared_ptr<NavItem> item);

        void willPresentAlertView(const platform::Ref<platform::UIAlertView>& alertView) override;
        // Chooses the action by the button's title; cancel does nothing.
        void clickedButtonAtIndex(
            const platform::Ref<platform::UIAlertView>& alertView, int buttonIndex) override;

        // Appends the entry on the main thread and waits; with play, then starts playback.
        // Failures are dropped. Any thread holding no monitor.
        void AddResultToQueue(bool play);
        // Main thread.
        void AppendResultToQueue(bool play);

        AppDelegate* app;
        std::weak_ptr<platform::UITableView> queueTable;
        std::shared_ptr<NavItem> item;
    };

    AppDelegate* app;
    SongQueryScreen* screen;
};
