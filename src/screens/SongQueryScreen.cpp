#include "screens/SongQueryScreen.h"

#include "core/AppDelegate.h"
#include "core/RequestScheme.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/SongQueryTableViewDataSource.h"

#include <chrono>
#include <functional>

using namespace platform;

SongQueryScreen::SongQueryScreen(AppDelegate& app, SongQueryUse use)
    : app(app)
    , model(app.model)
    , use(std::move(use))
{
}

SongQueryScreen::~SongQueryScreen() = default;

void SongQueryScreen::Show()
{
    try {
        RunLoop::Main().PostAndWait([this] {
            Ref<UIViewController> screen = std::invoke(use.screen, app);
            screen->navigationItem()->setTitle(std::string(use.title));
            app.ncMain()->pushViewController(screen.Shared(), true);
        });
    } catch (...) {
        // The screen shown stays; the next tap tries again.
        DroppedFailure("showing a song-query screen");
    }
}

void SongQueryScreen::StartRequest()
{
    try {
        if (use.prepare && !use.prepare(app))
            return;
        std::vector<std::string> texts;
        for (const auto& field : use.fields)
            texts.push_back((app.*field.outlet)()->text());

        auto worker = BackgroundWorker::Create();
        // The screen lives as long as the controller that owns it.
        std::weak_ptr<AppDelegate> weakApp = app.SharedAs<AppDelegate>();
        worker->AddDoWork([weakApp, this](BackgroundWorker&, auto& args) {
            if (auto owner = weakApp.lock())
                FetchSongs(args);
        });
        worker->AddRunWorkerCompleted([weakApp, this](BackgroundWorker&, auto&) {
            if (auto owner = weakApp.lock())
                OnFetchCompleted();
        });

        SetFormBusy(true);
        try {
            worker->RunWorkerAsync(std::move(texts));
        } catch (...) {
            // No worker, so no completion to end the busy state.
            SetFormBusy(false);
        }
    } catch (...) {
        // Nothing was asked; the fields stay usable whatever the screen's state.
        DroppedFailure("starting a song query");
    }
}

void SongQueryScreen::OnFetchTouched()
{
    try {
        bool editing = false;
        for (const auto& field : use.fields)
            editing = editing || (app.*field.outlet)()->isFirstResponder();
        if (!editing) {
            StartRequest();
            return;
        }
        ResignFields();
    } catch (...) {
        // The form stays usable; the next tap tries again.
        DroppedFailure("a song query's fetch button");
    }
}

void SongQueryScreen::QueueAll()
{
    try {
        use.queueAll(app, songs);
    } catch (...) {
        // The queue keeps the entries added before the failing step.
        DroppedFailure("queueing a song query's results");
    }
}

void SongQueryScreen::PlayAll()
{
    try {
        // An empty list has nothing to play: the queue and its playback stay as they are.
        if (songs.empty())
            return;
        use.playAll(app, songs);
    } catch (...) {
        // The queue and the screens stay as the failing step left them.
        DroppedFailure("playing a song query's results");
    }
}

void SongQueryScreen::ResignFields()
{
    for (const auto& field : use.fields)
        (app.*field.outlet)()->resignFirstResponder();
}

void SongQueryScreen::FetchSongs(BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        Clock::Sleep(std::chrono::milliseconds(use.delayMs));
        for (const auto& field : use.fields)
            if ((app.*field.outlet)()->isFirstResponder())
                return;

        // Emptied on the main thread, which is where the table reads the songs.
        RunLoop::Main().PostAndWait([this] { ClearTable(); });

        // Each value is encoded as a single query value, so no typed text can add or change a
        // parameter; the server judges what the values mean.
        const auto& texts = std::any_cast<const std::vector<std::string>&>(args.Argument);
        std::string parameters;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string trimmed = Trim(texts[i]);
            if (!trimmed.empty())
                AppendParameter(
                    parameters, use.fields[i].prefix, use.sendsTrimmed ? trimmed : texts[i]);
        }
        const ServerAccount account = model.Account();
        FetchSongList(
            app, account, ParametersRequestAddress(use.requestTemplate, account, parameters),
            use.songsQuery, [this] { ShowNoAnswerAlert(); },
            [this](SongList shown) { ShowSongs(std::move(shown)); },
            [this](SongList read) { songs.insert(songs.end(), read.begin(), read.end()); });
    } catch (...) {
        // The request ends without songs; the completion makes the form usable again.
        DroppedFailure("a song query's fetch");
    }
}

void SongQueryScreen::OnFetchCompleted()
{
    AutoreleasePool pool;
    try {
        RunLoop::Main().PostAndWait([this] { SetFormBusy(false); });
    } catch (...) {
        // The application is ending: there is no form left to enable.
        DroppedFailure("a song query's end");
    }
}

void SongQueryScreen::SetFormBusy(bool busy)
{
    if (busy)
        (app.*use.busyIndicator)()->startAnimating();
    else
        (app.*use.busyIndicator)()->stopAnimating();
    for (const auto& field : use.fields)
        (app.*field.outlet)()->setEnabled(!busy);
    if (use.fetchButton)
        (app.*use.fetchButton)()->setEnabled(!busy);
}

void SongQueryScreen::ClearTable()
{
    if (!use.clearsTableBeforeRequest) {
        songs.clear();
        return;
    }
    ResignFields();
    songs.clear();
    auto source = std::make_shared<SongQueryTableViewDataSource>(*this, use.showsReorderControl);
    Ref<UITableView> table = (app.*use.table)();
    table->setDataSource(source);
    table->reloadData();
    tableDataSource = std::move(source);
}

void SongQueryScreen::ShowNoAnswerAlert()
{
    auto delegate = std::make_shared<GeneralAlertDelegate>(app, AlertKind::GeneralFailure);
    if (use.keepsAlertDelegate)
        app.generalAlertDelegate = delegate;
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(use.noAnswerMessage),
            delegate, std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void SongQueryScreen::ShowSongs(SongList shown)
{
    songs = std::move(shown);
    auto source = std::make_shared<SongQueryTableViewDataSource>(*this, use.showsReorderControl);
    auto delegate = use.makeDelegate(app, *this);
    Ref<UITableView> table = (app.*use.table)();
    table->setDataSource(source);
    table->reloadData();
    table->setDelegate(delegate);
    tableDataSource = std::move(source);
    tableDelegate = std::move(delegate);
}
