/*
 * Handles the answer to a list row's action menu and runs the chosen add on a background worker.
 * The tapped button's title, folded to lower case, picks the action. Remove from Cache deletes the
 * song's cached audio and cover files at once. Play Now first clears the queue; then Play Now and
 * Add to Queue show the list's busy state and hand {kind, play} to a worker. The worker adds the
 * favourites folder, a playlist's entries or a folder walked recursively, and the walk stops once
 * queueFullReported is set, the queue is full or the list leaves the screen. The worker's
 * completion runs on the main thread, which hides the busy state, rebuilds the queue table and,
 * for Play Now, starts playback.
 */
#include "screens/AccessoryClickMenu.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/StateFiles.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "platform/xml/XPathLiteral.h"
#include "screens/Alerts.h"
#include "screens/BusyOverlay.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/ListAnswerCache.h"
#include "screens/ListReplyFetch.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/RestyleAlert.h"

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The values are only targets of ActionMap; an action is found by its button's title, never by the
// button's index.
enum class MenuAction { PlayNow = 0, AddToQueue = 1, RemoveFromCache = 2 };

// Lowers only the ASCII letters A to Z and leaves every other byte, UTF-8 included, as it is, so a
// title folds the same in every locale; "Add to Queue" becomes "add to queue".
std::string FoldCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The actions by their button titles, folded; shared by every menu.
const std::map<std::string, MenuAction>& ActionMap()
{
    // Built once, on the first call, and C++ makes that first initialisation thread-safe; if two
    // titles folded alike, the map would keep only the first of them.
    static const std::map<std::string, MenuAction> map {
        { FoldCase(PlayNowTitle), MenuAction::PlayNow },
        { FoldCase(AddToQueueTitle), MenuAction::AddToQueue },
        { FoldCase(RemoveFromCacheTitle), MenuAction::RemoveFromCache },
    };
    return map;
}

// The element's folder flag as the entry reader reads it, and its word for a song.
constexpr std::string_view FolderFlagAttribute = "isDir";
constexpr std::string_view FolderFlagFalse = "false";

// Deletes only when FileInFolder gives a path; the error_code form of remove reports a missing
// file or a refused delete without throwing, so such a failure is ignored.
void RemoveIfThere(const fs::path& folder, std::string_view name)
{
    if (auto file = FileInFolder(folder, name)) {
        std::error_code error;
        fs::remove(*file, error);
    }
}

} // namespace

// Registers the class with the runtime once, on the first call, and binds the two alert-delegate
// selectors to the member functions the platform calls.
const ClassInfo& AccessoryClickMenu::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<AccessoryClickMenu, UIAlertViewDelegate>("accessoryClickMenu")
              .NoFactory()
              .Selector("willPresentAlertView:", &AccessoryClickMenu::willPresentAlertView)
              .Selector(
                  "alertView:clickedButtonAtIndex:", &AccessoryClickMenu::clickedButtonAtIndex)
              .Register();
    return info;
}

AccessoryClickMenu::AccessoryClickMenu(AppDelegate* app, std::shared_ptr<NavItem> item,
    const std::shared_ptr<UIViewController>& screen, ListKind kind, NSIndexPath indexPath)
    : app(app)
    , item(std::move(item))
    , screen(screen)
    , indexPath(indexPath)
    , kind(kind)
{
    // Outlet lookups can throw, and the catch keeps the constructor from failing with them.
    try {
        queueTable = app->tblQueue().Shared();
        // A random list's views belong to the app delegate, not to a screen; any other kind with a
        // null screen leaves table, spinner and overlay empty.
        if (kind == ListKind::RandomList) {
            table = app->tblRandomPlaylist().Shared();
            spinner = app->waitRandomPlaylist().Shared();
        } else if (screen) {
            table = screen->Outlet<UITableView>("tbl1").Shared();
            spinner = screen->Outlet<UIActivityIndicatorView>("waitIcon1").Shared();
            overlay = screen->Outlet<UILabel>("darkOverlay1").Shared();
        }
    } catch (...) {
        // A menu without its views still adds; it only shows no busy state.
        DroppedFailure("the row menu's views");
    }
}

void AccessoryClickMenu::willPresentAlertView(const Ref<UIAlertView>& alertView)
{
    try {
        RestyleAlert(alertView);
    } catch (...) {
        // An alert that can't be restyled shows in the platform's look, its buttons the same.
        DroppedFailure("restyling the row menu");
    }
}

void AccessoryClickMenu::clickedButtonAtIndex(const Ref<UIAlertView>& alertView, int buttonIndex)
{
    try {
        const auto& actions = ActionMap();
        // Matching on the folded title rather than the index keeps the answer right whatever order
        // the buttons have; "Play Now" folds to "play now".
        auto found = actions.find(FoldCase(alertView->buttonTitleAtIndex(buttonIndex)));
        if (found == actions.end())
            return;
        switch (found->second) {
        case MenuAction::PlayNow:
            // The clear finishes before the worker starts, so the worker's adds land in the
            // emptied queue.
            RunLoop::Main().PostAndWait([this] { app->ClearQueueWithoutConfirmation(); });
            StartMenuAction(true);
            break;
        case MenuAction::AddToQueue:
            StartMenuAction(false);
            break;
        case MenuAction::RemoveFromCache:
            RemoveFromCache();
            break;
        }
    } catch (...) {
        // The alert's answer must not escape into the platform; the menu's action is left undone.
        DroppedFailure("the row menu's answer");
    }
}

void AccessoryClickMenu::RemoveFromCache()
{
    // FileInFolder refuses an id that could name a file outside the cache folders.
    RemoveIfThere(DocumentsFolder() / AudioCacheFolder, item->id);
    RemoveIfThere(DocumentsFolder() / CoverCacheFolder, item->id);
    // The table is held weakly: if the list is gone, only the files are removed; otherwise only
    // this row reloads, so it shows the song as no longer cached.
    if (auto view = table.lock())
        view->reloadRowsAtIndexPaths({ indexPath }, UITableViewRowAnimationFade);
}

void AccessoryClickMenu::StartMenuAction(bool play)
{
    // Shown before the worker starts; FinishMenuAction hides it once the worker completes.
    ListBusyOverlay().Show();
    auto worker = BackgroundWorker::Create();
    // The worker keeps the menu until it has finished, even once the list lets it go.
    auto self = SharedAs<AccessoryClickMenu>();
    worker->AddDoWork([self](BackgroundWorker& w, auto& args) { self->RunMenuAction(w, args); });
    worker->AddRunWorkerCompleted(
        [self](BackgroundWorker& w, auto& args) { self->OnMenuActionCompleted(w, args); });
    // RunMenuAction copies this argument into the worker's result, which is how
    // OnMenuActionCompleted gets the play flag back.
    worker->RunWorkerAsync(MenuActionArgument { kind, play });
}

void AccessoryClickMenu::RunMenuAction(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs& args)
{
    // The pool covers the worker's whole run on its pool thread.
    AutoreleasePool pool;
    args.Result = args.Argument;
    // Cleared at each run, so folders asked for by an earlier run of this menu are not skipped.
    walkedFolders.clear();
    // Reading the account once sends every request of this walk to the same server, even if the
    // model's account changes during the walk.
    account = app->model.Account();
    AddChosenItem();
}

// Uses >= so that a queue already past its maximum, as favourites can leave it, also counts as
// full; with a maximum of 100, a queue of 100 songs is full.
bool AccessoryClickMenu::QueueIsFull() const
{
    return app->model.queue->Count() >= app->model.maxQueueLength;
}

// Pushes under the queue's monitor because the worker appends from its own thread; the maximum
// isn't checked here, so each caller checks it first.
void AccessoryClickMenu::Append(const std::shared_ptr<NavItem>& entry)
{
    std::lock_guard lock(app->model.queue->monitor);
    app->model.queue->items.push_back(entry);
}

// The by-reference capture relies on PostAndWait not returning before the lambda has run on the
// main thread.
void AccessoryClickMenu::PostQueueFullAlert(bool setReported)
{
    RunLoop::Main().PostAndWait([&] { ShowQueueFullAlert(setReported); });
}

// Each call builds a new BusyOverlay from the weak references, so the show and the later hide use
// separate instances.
BusyOverlay AccessoryClickMenu::ListBusyOverlay() const
{
    return BusyOverlay({ table }, spinner, { overlay });
}

// False when the screen is gone, when there is no navigation controller, or when another screen is
// on top; the walk uses this to stop once the user leaves the list.
bool AccessoryClickMenu::ListIsShown() const
{
    auto level = screen.lock();
    Ref<UINavigationController> nav = app->ncMain();
    return level && nav && nav->visibleViewController().Shared() == level;
}

void AccessoryClickMenu::AddChosenItem()
{
    try {
        if (item->isPlaylist && item->id == FavoritesEntryId) {
            // Favourites are the user's own choice: all of them, past the queue's maximum.
            std::error_code error;
            // The error_code forms of the iterator and of increment end the loop at the first
            // error instead of throwing; the standard leaves the order of the files unspecified,
            // and files LoadNavItem can't read are skipped.
            for (fs::directory_iterator it(DocumentsFolder() / FavoritesFolder, error), end;
                 !error && it != end; it.increment(error)) {
                if (auto favourite = LoadNavItem(it->path()))
                    Append(favourite);
            }
            return;
        }
        if (item->isPlaylist) {
            // When ListAnswerFile gives no file, the fetch neither reads a cached answer nor
            // writes one.
            std::optional<fs::path> file
                = ListAnswerFile(PlaylistAnswerFormat, account.serverAddress, item->id);
            ListReplyFetch fetch;
            fetch.account = account;
            fetch.requestAddress
                = IdRequestAddress(PlaylistEntriesRequestTemplate, account, item->id);
            if (file) {
                fetch.cached = ReadListAnswer(*file);
                // Stores only the whole answer document; the selection argument is not used.
                fetch.writeCache = [&](const XmlDocument& answer, const XmlSelection&) {
                    WriteListAnswer(*file, answer.OuterXml());
                };
            }
            fetch.elementsQuery = PlaylistEntriesQuery;
            // Returning false stops taking elements once the queue is full, so a playlist fills
            // the queue up to its maximum and no further.
            fetch.take = [this](const XmlNavigator& element) {
                if (QueueIsFull())
                    return false;
                Append(NavItemFromXml(element));
                return true;
            };
            fetch.onStopped = [this] { ShowQueueFullAlert(true); };
            FetchListReply(*app, std::move(fetch));
            return;
        }
        // A song or folder chosen while the queue is already full adds nothing and only shows the
        // message.
        if (QueueIsFull()) {
            PostQueueFullAlert(true);
            return;
        }
        AddRecursively(item);
    } catch (...) {
        // What was appended so far stays.
        DroppedFailure("the row menu's add");
    }
}

void AccessoryClickMenu::AddRecursively(const std::shared_ptr<NavItem>& entry)
{
    try {
        // Once the queue is reported full, every pending call returns at once, including the
        // nested calls made by take.
        if (queueFullReported)
            return;
        // Leaving the list stops the walk at the next entry; songs already appended stay in the
        // queue.
        if (!ListIsShown())
            return;
        // The flag is set here before posting, so the alert is asked with setReported false.
        if (QueueIsFull()) {
            queueFullReported = true;
            PostQueueFullAlert(false);
            return;
        }
        if (!entry->isFolder && !entry->isPlaylist) {
            Append(entry);
            return;
        }

        ListReplyFetch fetch;
        fetch.account = account;
        // Only the first walk of an index list uses the lookup. XPathStringLiteral turns the title
        // into a literal of the query, so a title with quotes in it stays one string.
        if (kind == ListKind::Index && !indexLookupDone) {
            // Index entries carry only their title: their children are found in the index.
            indexLookupDone = true;
            fetch.requestAddress = RequestAddress(IndexRequestTemplate, account);
            fetch.elementsQuery = std::string(IndexEntryChildrenQueryStart)
                + XPathStringLiteral(entry->title) + std::string(IndexEntryChildrenQueryEnd);
        } else {
            // insert's second is false for an id already asked for, so a folder met twice is
            // walked once; for A holding B holding A, the walk stops at the second A.
            if (!walkedFolders.insert(entry->id).second)
                return;
            fetch.requestAddress = IdRequestAddress(FolderRequestTemplate, account, entry->id);
            fetch.elementsQuery = FolderChildrenQuery;
        }
        fetch.take = [this](const XmlNavigator& element) {
            if (queueFullReported)
                return false;
            if (QueueIsFull()) {
                queueFullReported = true;
                PostQueueFullAlert(false);
                return false;
            }
            // Each child element is walked before the element itself is added or walked.
            for (const XmlNavigator& child : element.Children())
                AddRecursively(NavItemFromXml(child));
            std::shared_ptr<NavItem> next = NavItemFromXml(element);
            // Only the exact text "false" appends the element as a song; any other value walks it
            // as a folder.
            if (element.Attribute(FolderFlagAttribute) == FolderFlagFalse)
                Append(next);
            else
                AddRecursively(next);
            return true;
        };
        FetchListReply(*app, std::move(fetch));
    } catch (...) {
        // Only this folder is skipped; the walk goes on with the next entry.
        DroppedFailure("the row menu's walk of a folder");
    }
}

void AccessoryClickMenu::OnMenuActionCompleted(
    BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs& args)
{
    AutoreleasePool pool;
    try {
        // The play flag is the second half of the pair that RunMenuAction copied into the result.
        bool play = std::any_cast<MenuActionArgument>(args.Result()).second;
        // Waits for the main thread, so the pool stays until the screen has been updated.
        RunLoop::Main().PostAndWait([&] { FinishMenuAction(play); });
    } catch (...) {
        // The screen can't be given back (its views or the run loop are gone); nothing else is
        // owed.
        DroppedFailure("the row menu's end");
    }
}

void AccessoryClickMenu::FinishMenuAction(bool play)
{
    ListBusyOverlay().Hide();
    if (auto queue = queueTable.lock()) {
        // A new data source reads the queue as the worker left it, and reloadData then redraws
        // every row from it.
        queue->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(*app));
        queue->reloadData();
    }
    // Playback starts only after the queue has been cleared and filled by the worker.
    if (play)
        app->OnPlayPauseClicked(nullptr);
}

void AccessoryClickMenu::ShowQueueFullAlert(bool setReported)
{
    if (setReported)
        queueFullReported = true;
    // With a maximum of 500 the message reads "The queue is full: it holds at most 500 songs."
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
        std::string(QueueFullMessageStart) + std::to_string(app->model.maxQueueLength)
            + std::string(QueueFullMessageEnd),
        std::make_shared<DummyUIAlertViewDelegate>(), std::string(DismissButtonTitle),
        std::vector<std::string> {});
    alert->show();
}
