// Server requests as the controller makes them, and the index fetch from the index button to
// the pushed index level.

#include "core/AppDelegate.h"

#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Documents.h"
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
#include "screens/GeneralAlertDelegate.h"
#include "screens/NavTableDelegate.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/ViewControllerForList.h"

using namespace platform;

ServerAccount AppDelegate::Account() const
{
    std::lock_guard lock(accountMutex);
    return account;
}

void AppDelegate::SetAccount(ServerAccount account)
{
    std::lock_guard lock(accountMutex);
    this->account = std::move(account);
}

XmlReply AppDelegate::LoadServerReply(const ServerAccount& account,
    const std::string& requestAddress, std::optional<XmlDocument> cached,
    const std::shared_ptr<const CancellationSignal>& abandon)
{
    XmlReply reply = LoadXmlReply(
        account.serverAddress, requestAddress, std::move(cached),
        [] { return certificateAccepted.load(); }, abandon);
    if (reply.outcome == XmlReplyOutcome::CertificateQuestion)
        ShowCertificateAlert(account.serverAddress);
    return reply;
}

void AppDelegate::OnArtistsClicked()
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
                app->FetchArtistIndex(self, args);
        });
        worker->AddRunWorkerCompleted([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->OnArtistIndexCompleted(self, args);
        });
        activeWorker = worker;
        indexWorker = worker;
        worker->RunWorkerAsync();
    } catch (...) {
        // The button stays usable whatever the screen's state.
    }
}

void AppDelegate::FetchArtistIndex(
    BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        ReplyContext context { worker.shared_from_this(), std::nullopt };
        // Filled here and handed to indexItems on the main thread, so a fetch started after a
        // cancel never has to wait for the abandoned one to stop touching the list.
        std::vector<std::shared_ptr<NavItem>> entries;
        // A later fetch owns indexItems (and the screen) once it has started.
        auto handOver = [&](bool show) {
            RunLoop::Main().PostAndWait([&] {
                if (indexWorker.get() != &worker)
                    return;
                indexItems = std::move(entries);
                if (show)
                    ShowArtistIndexList(context);
            });
        };
        handOver(false);

        const ServerAccount account = Account();
        std::string request = RequestAddress(IndexRequestTemplate, account);
        std::filesystem::path folder = DocumentsFolder() / AnswerCacheFolder;

        XmlReply reply = LoadServerReply(account, request,
            ReadCachedIndexAnswer(folder, account.serverAddress), worker.Cancellation());
        if (worker.CancellationPending()) {
            args.Cancel = true;
            return;
        }
        if (reply.outcome == XmlReplyOutcome::CertificateQuestion)
            return;
        if (reply.outcome == XmlReplyOutcome::NoAnswer) {
            RunLoop::Main().PostAndWait([&] { ShowIndexNoAnswerAlert(context); });
            return;
        }

        context.reply.emplace(SelectReply(*reply.document));
        const XmlSelection& selection = *context.reply;
        if (!ReplyStatusPasses(selection, StatusQuery)) {
            RunLoop::Main().PostAndWait([&] { ShowIndexErrorAlert(context); });
            return;
        }

        auto stamps = selection.Select(IndexStampQuery);
        if (!stamps.empty()) {
            try {
                WriteIndexAnswer(folder, account.serverAddress, stamps.front().Value(),
                    reply.document->OuterXml());
            } catch (const Failure&) {
                // The list is shown without a cached copy.
            }
        }

        for (const XmlNavigator& name : selection.Select(IndexEntryNamesQuery)) {
            if (worker.CancellationPending()) {
                handOver(false);
                args.Cancel = true;
                return;
            }
            entries.push_back(std::make_shared<NavItem>(name.Value()));
        }
        handOver(true);
    } catch (...) {
        // The fetch ends without a list; the completion leaves the busy state.
    }
}

void AppDelegate::OnArtistIndexCompleted(
    BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs&)
{
    AutoreleasePool pool;
    try {
        RunLoop::Main().PostAndWait([this] { HideArtistIndexBusyOverlay(); });
    } catch (const platform::Failure& failure) {
        // The application is ending: there is no screen left to restore.
        if (failure.Kind() != platform::FailureKind::InvalidOperation)
            throw;
    }
}

void AppDelegate::HideArtistIndexBusyOverlay()
{
    btnArtists()->setEnabled(true);
    waitIconMain()->stopAnimating();
    darkOverlayMain()->setHidden(true);
    btnCancelNowPlayingActivity()->setHidden(true);
    toolbarQueue()->setUserInteractionEnabled(true);
    vwQueueAndControls()->setUserInteractionEnabled(true);
}

void AppDelegate::ShowIndexNoAnswerAlert(const ReplyContext& context)
{
    if (context.worker->CancellationPending())
        return;
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            std::make_shared<GeneralAlertDelegate>(*this, AlertKind::GeneralFailure),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
    waitIconMain()->stopAnimating();
    darkOverlayMain()->setHidden(true);
    vcNowPlaying()->view()->setUserInteractionEnabled(true);
}

void AppDelegate::ShowIndexErrorAlert(const ReplyContext& context)
{
    if (context.worker->CancellationPending())
        return;
    std::optional<std::string> message = ServerErrorText(*context.reply, ErrorMessageQuery);
    if (!message)
        return;
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), ServerTextForAlert(*message),
            std::make_shared<GeneralAlertDelegate>(*this, AlertKind::ServerError),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void AppDelegate::ShowArtistIndexList(const ReplyContext&)
{
    // The level shows indexItems itself; the controller outlives every level.
    SharedNavItems items(std::shared_ptr<void>(), &indexItems);
    std::weak_ptr<AppDelegate> weakSelf = SharedAs<AppDelegate>();
    ncMain()->pushViewController(
        MakeListLevel(this, items, ListKind::Index, std::string(IndexListTitle),
            [weakSelf] {
                if (auto app = weakSelf.lock())
                    app->OnNowPlayingClicked();
            }),
        true);
}

void AppDelegate::OnNowPlayingClicked()
{
    // The queue may have changed while the list was shown.
    tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(*this));
    tblQueue()->reloadData();
    ncMain()->popToRootViewControllerAnimated(true);
}
