// The playlists button: the server's playlists, headed by the favourites and the random list,
// fetched on a cancellable worker and opened as a list level.

#include "core/AppDelegate.h"

#include "core/ListReplyFetch.h"
#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "screens/Alerts.h"
#include "screens/BusyOverlay.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/ListAnswerCache.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/Playlists.h"
#include "screens/ViewControllerForList.h"

using namespace platform;

namespace {

// Every row of the playlists level, the two fixed entries included, is built here, so each one is
// marked both as a playlist and as a folder.
std::shared_ptr<NavItem> PlaylistEntry(std::string title, std::string id)
{
    auto entry = std::make_shared<NavItem>(std::move(title), std::move(id));
    entry->isPlaylist = true;
    entry->isFolder = true;
    return entry;
}

// A new overlay is built from the queue screen's views on each call, so Show and Hide share
// nothing but the views themselves. The groups are the toolbar with the queue area, then the wait
// icon, then the dark overlay with the cancel button.
BusyOverlay QueueScreenBusyOverlay(AppDelegate& app)
{
    return BusyOverlay({ app.toolbarQueue().Shared(), app.vwQueueAndControls().Shared() },
        app.waitIconMain().Shared(),
        { app.darkOverlayMain().Shared(), app.btnCancelNowPlayingActivity().Shared() });
}

// The server gave no playlists, or no readable answer.
void ShowNoAnswerAlert(AppDelegate& app)
{
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            std::make_shared<GeneralAlertDelegate>(app, AlertKind::GeneralFailure),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

} // namespace

// The button is not disabled here. Each tap starts a new worker, and that worker replaces the one
// held in both fields.
void AppDelegate::OnPlaylistsClicked()
{
    try {
        ShowBusyOverlay();

        auto worker = BackgroundWorker::Create();
        worker->SetWorkerSupportsCancellation(true);
        std::weak_ptr<AppDelegate> weakSelf = SharedAs<AppDelegate>();
        // The handlers hold only a weak reference, so a pending worker keeps no AppDelegate alive
        // and does nothing once it is gone.
        worker->AddDoWork([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->FetchPlaylists(self, args);
        });
        worker->AddRunWorkerCompleted([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->OnPlaylistsCompleted(self, args);
        });
        // Both fields are set before the worker starts, so they already hold it by the time it
        // runs.
        activeWorker = worker;
        playlistsWorker = worker;
        worker->RunWorkerAsync();
    } catch (...) {
        // The button stays usable whatever the screen's state.
    }
}

void AppDelegate::FetchPlaylists(BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        // The context keeps the worker alive, so the alert methods can still ask whether it was
        // cancelled.
        ReplyContext context { worker.shared_from_this() };
        // A list of its own per fetch: an earlier level may still show the last one.
        auto items = std::make_shared<std::vector<std::shared_ptr<NavItem>>>();
        items->push_back(
            PlaylistEntry(std::string(FavoritesEntryTitle), std::string(FavoritesEntryId)));
        items->push_back(
            PlaylistEntry(std::string(RandomListEntryTitle), std::string(RandomListEntryId)));

        const ServerAccount account = Account();
        std::optional<std::filesystem::path> file
            = ListAnswerFile(PlaylistsCacheFileFormat, account.serverAddress, {});
        ListReplyFetch fetch;
        fetch.account = account;
        fetch.requestAddress = RequestAddress(PlaylistsRequestTemplate, account);
        // With no cache file, the fetch has no cached answer and writes nothing back.
        if (file) {
            // These lambdas capture locals by reference, so the fetch must not be kept past the
            // FetchListReply call below.
            fetch.cached = ReadListAnswer(*file);
            // Only a whole walk is worth keeping.
            fetch.writeCache = [&](const XmlDocument& answer, const XmlSelection&) {
                WriteListAnswer(*file, answer.OuterXml());
            };
            fetch.writeCacheAfterWalk = true;
        }
        fetch.statusPasses = [](const XmlSelection& reply) {
            return ReplyStatusPasses(reply, PlaylistsStatusQuery);
        };
        fetch.elementsQuery = PlaylistElementsQuery;
        // Returning false on a cancel stops the walk. A missing name or id becomes an empty
        // string, so the entry is still added.
        fetch.take = [&](const XmlNavigator& element) {
            if (worker.CancellationPending())
                return false;
            items->push_back(PlaylistEntry(element.Attribute(PlaylistNameAttribute).value_or(""),
                element.Attribute(PlaylistIdAttribute).value_or("")));
            return true;
        };
        fetch.onNoAnswer = [&] { ShowPlaylistsNoAnswerAlert(context); };
        fetch.onRefused = [&](const XmlSelection& reply) {
            context.reply = &reply;
            ShowPlaylistsErrorAlert(context);
        };
        // The level gets the same list that take filled, the two fixed entries first.
        fetch.onWalked = [&] { OpenPlaylistsList(items); };

        // A stopped walk marks the worker's run as cancelled for its completion.
        if (FetchListReply(*this, std::move(fetch)) == ListReplyEnd::Stopped)
            args.Cancel = true;
    } catch (...) {
        // The fetch ends without a list; the completion leaves the busy state.
    }
}

// The main thread must drop the busy state; the worker thread only waits for it. Failures of any
// other kind reach the worker.
void AppDelegate::OnPlaylistsCompleted(
    BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs&)
{
    AutoreleasePool pool;
    try {
        RunLoop::Main().PostAndWait([this] { HideBusyOverlay(); });
    } catch (const Failure& failure) {
        // The application is ending: there is no screen left to restore.
        if (failure.Kind() != FailureKind::InvalidOperation)
            throw;
    }
}

void AppDelegate::ShowBusyOverlay() { QueueScreenBusyOverlay(*this).Show(); }

void AppDelegate::HideBusyOverlay() { QueueScreenBusyOverlay(*this).Hide(); }

// A cancelled fetch shows no alert, because its busy state is already being left.
void AppDelegate::ShowPlaylistsNoAnswerAlert(const ReplyContext& context)
{
    if (!context.worker->CancellationPending())
        ShowNoAnswerAlert(*this);
}

void AppDelegate::ShowPlaylistsErrorAlert(const ReplyContext& context)
{
    if (context.worker->CancellationPending())
        return;
    // A refusal without readable error text shows no alert at all.
    if (std::optional<std::string> message
        = ServerErrorText(*context.reply, PlaylistsErrorMessageQuery))
        ShowServerErrorAlert(*message);
}

// No callback is given, unlike the index level, so this level adds no now-playing action of its
// own.
void AppDelegate::OpenPlaylistsList(const SharedNavItems& items)
{
    ncMain()->pushViewController(
        MakeListLevel(this, items, ListKind::Playlists, std::string(PlaylistsScreenTitle), {}),
        true);
}
