#pragma once

#include "core/RequestScheme.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "screens/ListKind.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace platform {
class UIActivityIndicatorView;
class UILabel;
class UIViewController;
}
class AppDelegate;
class BusyOverlay;
struct NavItem;

// What the row menu's add worker is given and hands back: the list's kind and whether to play.
using MenuActionArgument = std::pair<ListKind, bool>;

// The delegate of a list row's action menu: plays the row's entry now, adds it to the play
// queue (a folder with every song below it, depth first, within the queue's maximum length), or
// removes a cached song's files. The adds run on a worker of their own. The alert and the list's
// delegate keep the menu; its references to the list are weak, so leaving the list frees it.
class AccessoryClickMenu : public platform::UIAlertViewDelegate {
    CALYXO_OBJECT
public:
    // For RandomList the table and spinner are the controller's random-list outlets and there is
    // no overlay; otherwise they are the screen's list outlets. Main thread.
    AccessoryClickMenu(AppDelegate* app, std::shared_ptr<NavItem> item,
        const std::shared_ptr<platform::UIViewController>& screen, ListKind kind,
        platform::NSIndexPath indexPath);

    void willPresentAlertView(const platform::Ref<platform::UIAlertView>& alertView) override;
    // Chooses the action by the button's title; cancel does nothing. Main thread.
    void clickedButtonAtIndex(
        const platform::Ref<platform::UIAlertView>& alertView, int buttonIndex) override;

    // The list's busy state on, then the add worker with {kind, play}. Main thread.
    void StartMenuAction(bool play);
    // The add worker's body and its completion. A pool thread.
    void RunMenuAction(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);
    void AddChosenItem();
    void AddRecursively(const std::shared_ptr<NavItem>& entry);
    void OnMenuActionCompleted(platform::BackgroundWorker& worker,
        platform::BackgroundWorker::RunWorkerCompletedEventArgs& args);
    // Ends the busy state, shows the queue as it is now and, for play, starts playback. Main
    // thread.
    void FinishMenuAction(bool play);
    // The queue-full message; setReported marks the action as reported first. Main thread.
    void ShowQueueFullAlert(bool setReported);
    // Deletes the song's audio and cover files and rebuilds its row. Main thread.
    void RemoveFromCache();

    // Set at construction and only read after it, by the main thread and the add worker.
    AppDelegate* app = nullptr;
    std::weak_ptr<platform::UITableView> queueTable;
    std::shared_ptr<NavItem> item;
    std::weak_ptr<platform::UIViewController> screen;
    std::weak_ptr<platform::UITableView> table;
    std::weak_ptr<platform::UIActivityIndicatorView> spinner;
    std::weak_ptr<platform::UILabel> overlay;
    platform::NSIndexPath indexPath;
    ListKind kind = ListKind::Index;
    // Set once the queue-full message is on its way; nothing more is added after it. Any thread.
    std::atomic<bool> queueFullReported { false };
    // The first walk of an index entry looks it up in the index; later ones are folders. The add
    // worker's thread.
    bool indexLookupDone = false;
    // Folders this walk has asked for: a server whose folders contain each other would otherwise
    // be walked without end. The add worker's thread.
    std::set<std::string> walkedFolders;
    // The server this walk asks, taken once at its start. The add worker's thread.
    ServerAccount account;

private:
    // Whether the queue holds its maximum or more. Takes the queue lock.
    bool QueueIsFull() const;
    void Append(const std::shared_ptr<NavItem>& entry);
    // Posts the queue-full message and waits for it.
    void PostQueueFullAlert(bool setReported);
    bool ListIsShown() const;
    // The list's busy state: its table, spinner and overlay above.
    BusyOverlay ListBusyOverlay() const;
};
