// The playlists button: the server's playlists, headed by the favourites and the random list,
// fetched on a cancellable worker and opened as a list level.

#include "core/AppDelegate.h"

#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "screens/ListAnswerCache.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/Playlists.h"
#include "screens/ViewControllerForList.h"

using namespace platform;

namespace {

std::shared_ptr<NavItem> PlaylistEntry(std::string title, std::string id)
{
    auto entry = std::make_shared<NavItem>(std::move(title), std::move(id));
    entry->isPlaylist = true;
    entry->isFolder = true;
    return entry;
}

} // namespace

void AppDelegate::OnPlaylistsClicked()
{
    try {
        toolbarQueue()->setUserInteractionEnabled(false);
        vwQueueAndControls()->setUserInteractionEnabled(false);
        waitIconMain()->startAnimating();
        darkOverlayMain()->setHidden(false);
        btnCancelNowPlayingActivity()->setHidden(false);

        auto worker = BackgroundWorker::Create();
        worker->SetWorkerSupportsCancellation(true);
        std::weak_ptr<AppDelegate> weakSelf = SharedAs<AppDelegate>();
        worker->AddDoWork([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->FetchPlaylists(self, args);
        });
        worker->AddRunWorkerCompleted([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->OnPlaylistsCompleted(self, args);
        });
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
        ReplyContext context { worker.shared_from_this(), std::nullopt };
        // A list of its own per fetch: an earlier level may still show the last one.
        auto items = std::make_shared<std::vector<std::shared_ptr<NavItem>>>();

        const ServerAccount account = Account();
        std::optional<std::filesystem::path> file
            = ListAnswerFile(PlaylistsCacheFileFormat, account.serverAddress, {});
        std::optional<XmlDocument> cached;
        if (file)
            cached = ReadListAnswer(*file);
        XmlReply reply = LoadServerReply(
            account, RequestAddress(PlaylistsRequestTemplate, account), std::move(cached));
        if (reply.outcome == XmlReplyOutcome::CertificateQuestion)
            return;
        if (reply.outcome == XmlReplyOutcome::NoAnswer) {
            RunLoop::Main().PostAndWait([&] { ShowPlaylistsNoAnswerAlert(context); });
            return;
        }

        context.reply.emplace(SelectReply(*reply.document));
        if (!ReplyStatusPasses(*context.reply, PlaylistsStatusQuery)) {
            RunLoop::Main().PostAndWait([&] { ShowPlaylistsErrorAlert(context); });
            return;
        }

        items->push_back(
            PlaylistEntry(std::string(FavoritesEntryTitle), std::string(FavoritesEntryId)));
        items->push_back(
            PlaylistEntry(std::string(RandomListEntryTitle), std::string(RandomListEntryId)));
        for (const XmlNavigator& element :
            reply.document->Navigator().Select(PlaylistElementsQuery)) {
            if (worker.CancellationPending()) {
                args.Cancel = true;
                return;
            }
            items->push_back(PlaylistEntry(element.Attribute(PlaylistNameAttribute).value_or(""),
                element.Attribute(PlaylistIdAttribute).value_or("")));
        }

        if (file)
            WriteListAnswer(*file, reply.document->OuterXml());
        RunLoop::Main().PostAndWait([&] { OpenPlaylistsList(items); });
    } catch (...) {
        // The fetch ends without a list; the completion leaves the busy state.
    }
}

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

void AppDelegate::HideBusyOverlay()
{
    toolbarQueue()->setUserInteractionEnabled(true);
    vwQueueAndControls()->setUserInteractionEnabled(true);
    waitIconMain()->stopAnimating();
    darkOverlayMain()->setHidden(true);
    btnCancelNowPlayingActivity()->setHidden(true);
}

void AppDelegate::ShowPlaylistsNoAnswerAlert(const ReplyContext& context)
{
    if (!context.worker->CancellationPending())
        ShowSearchNoAnswerAlert();
}

void AppDelegate::ShowPlaylistsErrorAlert(const ReplyContext& context)
{
    if (context.worker->CancellationPending())
        return;
    if (std::optional<std::string> message
        = ServerErrorText(*context.reply, PlaylistsErrorMessageQuery))
        ShowServerErrorAlert(*message);
}

void AppDelegate::OpenPlaylistsList(const SharedNavItems& items)
{
    ncMain()->pushViewController(
        MakeListLevel(this, items, ListKind::Playlists, std::string(PlaylistsScreenTitle), {}),
        true);
}
