// The index button and what the index fetch shows: the busy state, the index level and the
// fetch's alerts. The fetch itself is in src/core/AppDelegateIndex.cpp.

#include "core/AppDelegate.h"

#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/IndexList.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/ViewControllerForList.h"

using namespace platform;

void AppDelegate::OnArtistsClicked()
{
    try {
        ShowBusyOverlay();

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
    HideBusyOverlay();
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
    // The alert shows undimmed; the cancel button, the toolbar and the queue area wait for the
    // worker's end.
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
