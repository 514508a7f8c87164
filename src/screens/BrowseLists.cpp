/*
 * Runs the two browse fetches, the server's index and its playlists, each on a cancellable
 * background worker while the queue screen is dimmed under a busy overlay. A button handler calls
 * StartCancellableFetch with a fetch body and a main-thread ending step. The body fills a
 * ListReplyFetch with callbacks and hands it to FetchListReply; those callbacks either raise
 * alerts or push a list level onto the main navigation controller. The worker's completion runs
 * the ending step on the main thread, which hides the overlay and, for the index, enables the
 * artists button again. activeWorker, indexWorker and playlistsWorker are read both from the
 * workers' threads and from the main thread.
 */
#include "screens/BrowseLists.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "screens/Alerts.h"
#include "screens/AppAlerts.h"
#include "screens/BusyOverlay.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/IndexList.h"
#include "screens/ListAnswerCache.h"
#include "screens/ListReplyFetch.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/Playlists.h"
#include "screens/ViewControllerForList.h"

using namespace platform;

namespace {

// Every playlist entry, the two fixed ones and each one from the server, is flagged both as a
// playlist and as a folder.
std::shared_ptr<NavItem> PlaylistEntry(std::string title, std::string id)
{
    auto entry = std::make_shared<NavItem>(std::move(title), std::move(id));
    entry->isPlaylist = true;
    entry->isFolder = true;
    return entry;
}

// Built anew on each call from weak references: the queue toolbar and the queue area stop taking
// touches, the main spinner runs, and the dark overlay and the cancel button are shown. A view
// that is gone by then is skipped.
BusyOverlay QueueScreenBusyOverlay(AppDelegate& app)
{
    return BusyOverlay({ app.toolbarQueue().Shared(), app.vwQueueAndControls().Shared() },
        app.waitIconMain().Shared(),
        { app.darkOverlayMain().Shared(), app.btnCancelNowPlayingActivity().Shared() });
}

// The server gave no list, or no readable answer.
void ShowNoAnswerAlert(AppDelegate& app)
{
    // The GeneralFailure kind makes the delegate restyle the alert and do nothing on a tap, so the
    // single dismiss button only closes it.
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            std::make_shared<GeneralAlertDelegate>(app, AlertKind::GeneralFailure),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

} // namespace

// model is bound once to app's model; both references must stay valid for as long as this object
// lives.
BrowseLists::BrowseLists(AppDelegate& app)
    : app(app)
    , model(app.model)
{
}

BrowseLists::~BrowseLists() = default;

void BrowseLists::StartCancellableFetch(
    FetchBody body, MainStep ended, std::shared_ptr<BackgroundWorker>& lastOfItsKind)
{
    ShowBusyOverlay();

    // A new worker for each fetch; an earlier worker that was not cancelled keeps running next to
    // it.
    auto worker = BackgroundWorker::Create();
    worker->SetWorkerSupportsCancellation(true);
    // The lists live as long as the controller that owns them.
    std::weak_ptr<AppDelegate> weakApp = app.SharedAs<AppDelegate>();
    // The body runs only while the app can still be locked; this is captured raw, which relies on
    // the app outliving the lists.
    worker->AddDoWork([weakApp, this, body](BackgroundWorker& self, auto& args) {
        if (auto owner = weakApp.lock())
            (this->*body)(self, args);
    });
    worker->AddRunWorkerCompleted([weakApp, this, ended](BackgroundWorker&, auto&) {
        auto owner = weakApp.lock();
        if (!owner)
            return;
        AutoreleasePool pool;
        try {
            // PostAndWait blocks the completion thread until ended has finished on the main
            // thread.
            RunLoop::Main().PostAndWait([this, ended] { (this->*ended)(); });
        } catch (const Failure& failure) {
            // The application is ending: there is no screen left to restore.
            if (failure.Kind() != FailureKind::InvalidOperation)
                throw;
        }
    });
    // activeWorker is what the cancel button targets. lastOfItsKind is set before RunWorkerAsync,
    // so the body's check against indexWorker already sees this worker at its first step.
    activeWorker = worker;
    lastOfItsKind = worker;
    worker->RunWorkerAsync();
}

void BrowseLists::OnArtistsClicked()
{
    try {
        // The ending step also enables the artists button, which HideBusyOverlay alone leaves as
        // it is.
        StartCancellableFetch(
            &BrowseLists::FetchArtistIndex, &BrowseLists::HideArtistIndexBusyOverlay, indexWorker);
    } catch (...) {
        // The button stays usable whatever the screen's state.
        DroppedFailure("the index button");
    }
}

void BrowseLists::OnPlaylistsClicked()
{
    try {
        StartCancellableFetch(
            &BrowseLists::FetchPlaylists, &BrowseLists::HideBusyOverlay, playlistsWorker);
    } catch (...) {
        // The button stays usable whatever the screen's state.
        DroppedFailure("the playlists button");
    }
}

void BrowseLists::OnCancelActivityTouched()
{
    try {
        // Only a worker that is still busy is cancelled. The overlay is hidden at once without
        // waiting for the worker, and the worker's completion hides it a second time.
        if (activeWorker && activeWorker->IsBusy())
            activeWorker->CancelAsync();
        HideBusyOverlay();
    } catch (...) {
        // The overlay stays as far as it got; the fetch's completion hides it too.
        DroppedFailure("the cancel button");
    }
}

void BrowseLists::ShowBusyOverlay() { QueueScreenBusyOverlay(app).Show(); }

void BrowseLists::HideBusyOverlay() { QueueScreenBusyOverlay(app).Hide(); }

void BrowseLists::FetchArtistIndex(
    BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        // The context carries the worker so that each alert callback can check for a pending
        // cancel; reply is filled in only for a refusal.
        ReplyContext context { worker.shared_from_this() };
        // Filled here and handed to indexItems on the main thread, so a fetch started after a
        // cancel never has to wait for the abandoned one to stop touching the list.
        std::vector<std::shared_ptr<NavItem>> entries;
        // A later fetch owns indexItems (and the screen) once it has started.
        auto handOver = [&](bool show) {
            // A fetch started later has replaced indexWorker, so this worker's entries are dropped
            // and the screen is left alone.
            if (indexWorker.get() != &worker)
                return;
            indexItems = std::move(entries);
            if (show)
                ShowArtistIndexList();
        };
        // Before the request goes out, indexItems takes the still empty entries, but only while
        // this worker is still current.
        RunLoop::Main().PostAndWait([&] { handOver(false); });

        const ServerAccount account = model.Account();
        // The cached index answer lives under the documents folder and is looked up by the
        // account's server address.
        std::filesystem::path folder = DocumentsFolder() / AnswerCacheFolder;
        ListReplyFetch fetch;
        fetch.account = account;
        fetch.requestAddress = RequestAddress(IndexRequestTemplate, account);
        fetch.cached = ReadCachedIndexAnswer(folder, account.serverAddress);
        fetch.abandon = worker.Cancellation();
        fetch.statusPasses
            = [](const XmlSelection& reply) { return ReplyStatusPasses(reply, StatusQuery); };
        // The answer is cached only when the reply carries an index stamp: the first stamp's value
        // is stored with the answer's XML, and a write failure is ignored.
        fetch.writeCache = [&](const XmlDocument& answer, const XmlSelection& reply) {
            auto stamps = reply.Select(IndexStampQuery);
            if (stamps.empty())
                return;
            try {
                WriteIndexAnswer(
                    folder, account.serverAddress, stamps.front().Value(), answer.OuterXml());
            } catch (const Failure&) {
                // The list is shown without a cached copy.
            }
        };
        fetch.elementsQuery = IndexEntryNamesQuery;
        // Once a cancel is pending, take returns false and no further name is added.
        fetch.take = [&](const XmlNavigator& name) {
            if (worker.CancellationPending())
                return false;
            entries.push_back(std::make_shared<NavItem>(name.Value()));
            return true;
        };
        fetch.onNoAnswer = [&] { ShowIndexNoAnswerAlert(context); };
        fetch.onRefused = [&](const XmlSelection& reply) {
            context.reply = &reply;
            ShowIndexErrorAlert(context);
        };
        // A stopped walk hands over what was gathered so far without opening the list; a whole
        // walk hands it over and pushes the index level.
        fetch.onStopped = [&] { handOver(false); };
        fetch.onWalked = [&] { handOver(true); };

        ListReplyEnd end = FetchListReply(app, std::move(fetch));
        // Both an abandoned and a stopped fetch mark the run as cancelled. The playlists fetch
        // marks only Stopped.
        if (end == ListReplyEnd::Abandoned || end == ListReplyEnd::Stopped)
            args.Cancel = true;
    } catch (...) {
        // The fetch ends without a list; the completion leaves the busy state.
        DroppedFailure("the index fetch");
    }
}

// The artists button is enabled first, then the shared busy state is lifted.
void BrowseLists::HideArtistIndexBusyOverlay()
{
    app.btnArtists()->setEnabled(true);
    HideBusyOverlay();
}

void BrowseLists::ShowIndexNoAnswerAlert(const ReplyContext& context)
{
    // A fetch that was cancelled raises no alert.
    if (context.worker->CancellationPending())
        return;
    ShowNoAnswerAlert(app);
    // The alert shows undimmed; the cancel button, the toolbar and the queue area wait for the
    // worker's end.
    app.waitIconMain()->stopAnimating();
    app.darkOverlayMain()->setHidden(true);
    app.vcNowPlaying()->view()->setUserInteractionEnabled(true);
}

void BrowseLists::ShowIndexErrorAlert(const ReplyContext& context)
{
    if (context.worker->CancellationPending())
        return;
    // A refused reply with no error text raises no alert.
    std::optional<std::string> message = ServerErrorText(*context.reply, ErrorMessageQuery);
    if (!message)
        return;
    // The server's text goes through ServerTextForAlert. The ServerError kind restyles the alert
    // and only dismisses it.
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), ServerTextForAlert(*message),
            std::make_shared<GeneralAlertDelegate>(app, AlertKind::ServerError),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void BrowseLists::ShowArtistIndexList()
{
    // The level shows indexItems itself; the lists outlive every level.
    SharedNavItems items(std::shared_ptr<void>(), &indexItems);
    std::weak_ptr<AppDelegate> weakApp = app.SharedAs<AppDelegate>();
    // The now-playing callback checks the app through weakApp before touching this.
    app.ncMain()->pushViewController(
        MakeListLevel(&app, items, ListKind::Index, std::string(IndexListTitle),
            [weakApp, this] {
                if (auto owner = weakApp.lock())
                    OnNowPlayingClicked();
            }),
        true);
}

void BrowseLists::OnNowPlayingClicked()
{
    // The queue may have changed while the list was shown.
    app.tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(app));
    app.tblQueue()->reloadData();
    app.ncMain()->popToRootViewControllerAnimated(true);
}

void BrowseLists::FetchPlaylists(BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        ReplyContext context { worker.shared_from_this() };
        // A list of its own per fetch: an earlier level may still show the last one.
        auto items = std::make_shared<std::vector<std::shared_ptr<NavItem>>>();
        items->push_back(
            PlaylistEntry(std::string(FavoritesEntryTitle), std::string(FavoritesEntryId)));
        items->push_back(
            PlaylistEntry(std::string(RandomListEntryTitle), std::string(RandomListEntryId)));

        const ServerAccount account = model.Account();
        // When ListAnswerFile gives no file, the fetch neither reads nor writes a cached answer.
        std::optional<std::filesystem::path> file
            = ListAnswerFile(PlaylistsCacheFileFormat, account.serverAddress, {});
        ListReplyFetch fetch;
        fetch.account = account;
        fetch.requestAddress = RequestAddress(PlaylistsRequestTemplate, account);
        if (file) {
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
        fetch.take = [&](const XmlNavigator& element) {
            if (worker.CancellationPending())
                return false;
            // A missing name or id attribute becomes an empty string rather than skipping the
            // entry.
            items->push_back(PlaylistEntry(element.Attribute(PlaylistNameAttribute).value_or(""),
                element.Attribute(PlaylistIdAttribute).value_or("")));
            return true;
        };
        fetch.onNoAnswer = [&] { ShowPlaylistsNoAnswerAlert(context); };
        fetch.onRefused = [&](const XmlSelection& reply) {
            context.reply = &reply;
            ShowPlaylistsErrorAlert(context);
        };
        // The shared list goes to the level, which keeps it alive after this fetch ends.
        fetch.onWalked = [&] { OpenPlaylistsList(items); };

        // Only a stopped walk marks the run as cancelled; an abandoned fetch ends as if
        // uncancelled.
        if (FetchListReply(app, std::move(fetch)) == ListReplyEnd::Stopped)
            args.Cancel = true;
    } catch (...) {
        // The fetch ends without a list; the completion leaves the busy state.
        DroppedFailure("the playlists fetch");
    }
}

void BrowseLists::ShowPlaylistsNoAnswerAlert(const ReplyContext& context)
{
    // A cancelled fetch raises no alert.
    if (!context.worker->CancellationPending())
        ShowNoAnswerAlert(app);
}

void BrowseLists::ShowPlaylistsErrorAlert(const ReplyContext& context)
{
    if (context.worker->CancellationPending())
        return;
    // The alert is raised only when the refused reply holds an error text.
    if (std::optional<std::string> message
        = ServerErrorText(*context.reply, PlaylistsErrorMessageQuery))
        ShowServerErrorAlert(app, *message);
}

void BrowseLists::OpenPlaylistsList(const SharedNavItems& items)
{
    // Unlike the index level, this level gets an empty now-playing callback.
    app.ncMain()->pushViewController(
        MakeListLevel(&app, items, ListKind::Playlists, std::string(PlaylistsScreenTitle), {}),
        true);
}
