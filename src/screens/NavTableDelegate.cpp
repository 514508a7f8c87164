/*
 * Handles taps on a list level: a folder row's tap shows the busy state and starts FetchFolder on
 * a background worker, which builds a ListReplyFetch for the level's kind and hands it to
 * FetchListReply. Index levels read children from the cached index answer; folder levels ask the
 * server and keep the answer in the list answer cache. The walk fills a fresh list, and once it is
 * done the main thread stores it in nextItems and pushes the next level through PushFolderLevel.
 * The accessory button opens the row menu, kept in menu while its alert is up.
 */
#include "screens/NavTableDelegate.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"
#include "platform/xml/XPathLiteral.h"
#include "screens/AccessoryClickMenu.h"
#include "screens/Alerts.h"
#include "screens/BusyOverlay.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/ListAnswerCache.h"
#include "screens/ListReplyFetch.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/ViewControllerForList.h"

using namespace platform;

const ClassInfo& NavTableDelegate::StaticClass()
{
    // Binds the table's delegate selectors to the three methods; the class is built once, on the
    // first call.
    static const ClassInfo& info
        = ClassBuilder<NavTableDelegate, UITableViewDelegate>("NavTableDelegate")
              .Selector(
                  "tableView:didSelectRowAtIndexPath:", &NavTableDelegate::didSelectRowAtIndexPath)
              .Selector("tableView:willSelectRowAtIndexPath:",
                  &NavTableDelegate::willSelectRowAtIndexPath)
              .Selector("tableView:accessoryButtonTappedForRowWithIndexPath:",
                  &NavTableDelegate::accessoryButtonTappedForRowWithIndexPath)
              .Register();
    return info;
}

NavTableDelegate::NavTableDelegate()
    : nextItems(std::make_shared<std::vector<std::shared_ptr<NavItem>>>())
{
}

NavTableDelegate::NavTableDelegate(AppDelegate* app, SharedNavItems items,
    const std::shared_ptr<ViewControllerForList>& screen, ListKind kind)
    : items(std::move(items))
    , nextItems(std::make_shared<std::vector<std::shared_ptr<NavItem>>>())
    , app(app)
    , screen(screen)
    , kind(kind)
{
    // The controllers and views are held through Shared() as weak references, so a popped level
    // can be freed.
    navController = app->ncMain().Shared();
    queueTable = app->tblQueue().Shared();
    table = screen->Outlet<UITableView>("tbl1").Shared();
    spinner = screen->Outlet<UIActivityIndicatorView>("waitIcon1").Shared();
    overlay = screen->Outlet<UILabel>("darkOverlay1").Shared();
}

void NavTableDelegate::didSelectRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        tableView->deselectRowAtIndexPath(indexPath, true);
    } catch (...) {
        // A row left highlighted is all that is lost.
        DroppedFailure("a row's highlight");
    }
}

std::optional<NSIndexPath> NavTableDelegate::willSelectRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath& indexPath)
{
    try {
        // at() throws for a row no longer in the list; the catch below takes it.
        std::shared_ptr<NavItem> entry = items->at(static_cast<std::size_t>(indexPath.row));
        if (entry->isPlaylist) {
            // The other playlists and the favourites act only through the row menu.
            if (entry->id == RandomListEntryId)
                if (auto nav = navController.lock())
                    nav->pushViewController(app->vcRandomPlaylist().Shared(), true);
        } else if (entry->isFolder) {
            // Shown before the worker starts; onNoAnswer, onCertificateQuestion, onStopped and
            // PushFolderLevel end it in their own ways.
            EnterBusyState();
            auto worker = BackgroundWorker::Create();
            // The fetch keeps this delegate alive even when its level is popped meanwhile. It
            // gets the row's entry from here: the list belongs to the main thread.
            auto self = SharedAs<NavTableDelegate>();
            worker->AddDoWork([self, entry](BackgroundWorker& w, auto& args) {
                self->FetchFolder(w, args, entry);
            });
            // The row's path rides in as the worker's argument, which FetchFolder reads back with
            // any_cast.
            worker->RunWorkerAsync(indexPath);
        }
    } catch (...) {
        // A row gone meanwhile, or a fetch that could not start: the level stays usable.
        RestoreBusyState();
    }
    // Returned even on failure, so the tapped row is selected and didSelectRowAtIndexPath then
    // clears the highlight.
    return indexPath;
}

BusyOverlay NavTableDelegate::LevelBusyOverlay() const
{
    return BusyOverlay({ table }, spinner, { overlay });
}

void NavTableDelegate::EnterBusyState() { LevelBusyOverlay().Show(); }

void NavTableDelegate::RestoreBusyState() { LevelBusyOverlay().Hide(); }

bool NavTableDelegate::IsCurrentLevel() const
{
    auto nav = navController.lock();
    auto level = screen.lock();
    // True only while both weak references are alive and the navigation controller's visible
    // controller is this level's screen; a popped or covered level gives false.
    return nav && level && nav->visibleViewController().Shared() == level;
}

void NavTableDelegate::FetchFolder(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs& args,
    const std::shared_ptr<NavItem>& entry)
{
    // The worker thread gets its own pool for the objects the fetch autoreleases.
    AutoreleasePool pool;
    try {
        const auto indexPath = std::any_cast<NSIndexPath>(args.Argument);
        // Only a plain folder is fetched here; any other entry just loses its highlight on the
        // main thread.
        if (!entry->isFolder || entry->isPlaylist) {
            RunLoop::Main().PostAndWait([&] {
                if (auto view = table.lock())
                    view->deselectRowAtIndexPath(indexPath, true);
            });
            return;
        }
        // A list of its own per fetch: the level the last one went to may still be alive.
        auto found = std::make_shared<std::vector<std::shared_ptr<NavItem>>>();

        const ServerAccount account = app->model.Account();
        std::optional<std::filesystem::path> file;
        ListReplyFetch fetch;
        fetch.account = account;
        if (kind == ListKind::Index) {
            // Index entries carry only their title: their children are looked up in the cached
            // index, without asking the server.
            fetch.cached = ReadCachedIndexAnswer(
                DocumentsFolder() / AnswerCacheFolder, account.serverAddress);
            // No server is asked, so a missing cached index only ends the busy state, without the
            // no-answer alert.
            fetch.onNoAnswer = [this] { RestoreBusyState(); };
            // The entry's title goes in as an XPath string literal, so quotes in a title cannot
            // break the query.
            fetch.elementsQuery = std::string(IndexEntryChildrenQueryStart)
                + XPathStringLiteral(entry->title) + std::string(IndexEntryChildrenQueryEnd);
        } else if (kind == ListKind::Folder) {
            // Without a file name the folder is still fetched, only with no cached fallback and no
            // cache write.
            file = ListAnswerFile(FolderAnswerFormat, account.serverAddress, entry->id);
            if (file) {
                fetch.cached = ReadListAnswer(*file);
                // Capturing locals by reference holds because FetchListReply runs or waits for
                // every callback before this method returns.
                fetch.writeCache = [&](const XmlDocument& answer, const XmlSelection&) {
                    WriteListAnswer(*file, answer.OuterXml());
                };
            }
            fetch.requestAddress = IdRequestAddress(FolderRequestTemplate, account, entry->id);
            fetch.onCertificateQuestion = [this] { RestoreBusyState(); };
            fetch.onNoAnswer = [this] { ShowNoAnswerAlert(); };
            fetch.elementsQuery = FolderChildrenQuery;
        } else {
            return;
        }
        fetch.take = [&](const XmlNavigator& element) {
            // Stops the walk once the user has left or covered this level, so its rows are not
            // pushed over another screen.
            if (!IsCurrentLevel())
                return false;
            found->push_back(NavItemFromXml(element));
            return true;
        };
        fetch.onStopped = [this] { RestoreBusyState(); };
        fetch.onWalked = [&] {
            // Runs on the main thread, where nextItems may be written; the level pushed next
            // shares this list.
            nextItems = found;
            PushFolderLevel(entry);
        };
        // The ending is not used: the callbacks above have already shown it.
        FetchListReply(*app, std::move(fetch));
    } catch (...) {
        // The level stays as it is; leaving it ends the busy state with it.
        DroppedFailure("a folder's fetch");
    }
}

void NavTableDelegate::PushFolderLevel(const std::shared_ptr<NavItem>& entry)
{
    // Weak, so the pushed level's now-playing button does not keep this delegate alive.
    std::weak_ptr<NavTableDelegate> weakSelf = SharedAs<NavTableDelegate>();
    auto next = MakeListLevel(app, nextItems, ListKind::Folder, entry->title, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->OnNowPlayingClicked();
    });
    BusyOverlay busy = LevelBusyOverlay();
    // The busy state is lifted around the push: the level is uncovered first, and touches come
    // back only after the push is started.
    busy.Uncover();
    if (auto nav = navController.lock())
        nav->pushViewController(next, true);
    busy.RestoreTouches();
}

void NavTableDelegate::ShowNoAnswerAlert()
{
    RestoreBusyState();
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            std::make_shared<GeneralAlertDelegate>(*app, AlertKind::GeneralFailure),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void NavTableDelegate::accessoryButtonTappedForRowWithIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        if (!tableView)
            return;
        std::shared_ptr<NavItem> entry = items->at(static_cast<std::size_t>(indexPath.row));
        Ref<UITableViewCell> cell = tableView->cellForRowAtIndexPath(indexPath);
        // The data source tags a cell CachedSongTag when its song is in the audio cache; a missing
        // cell counts as not cached.
        bool cached = cell && cell->tag() == CachedSongTag;
        RunLoop::Main().PostAndWait([&] { ShowRowMenu(entry, indexPath, cached); });
    } catch (...) {
        // A row gone meanwhile, or a menu that cannot be shown: the tap does nothing.
        DroppedFailure("a row's menu");
    }
}

void NavTableDelegate::ShowRowMenu(
    const std::shared_ptr<NavItem>& entry, const NSIndexPath& indexPath, bool cached)
{
    // Replaces the previous row's menu; the cached flag adds a third button for removal.
    menu = std::make_shared<AccessoryClickMenu>(app, entry, screen.lock(), kind, indexPath);
    std::vector<std::string> buttons { std::string(PlayNowTitle), std::string(AddToQueueTitle) };
    if (cached)
        buttons.emplace_back(RemoveFromCacheTitle);
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
        ServerTextForAlert(entry->title), menu, std::string(CancelButtonTitle), std::move(buttons));
    alert->show();
}

void NavTableDelegate::OnNowPlayingClicked()
{
    if (auto queue = queueTable.lock()) {
        // The queue may have changed while the list was shown.
        queue->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(*app));
        queue->reloadData();
    }
    if (auto nav = navController.lock())
        nav->popToRootViewControllerAnimated(true);
}
