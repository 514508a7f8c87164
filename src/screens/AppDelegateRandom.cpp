// The random-list screen: the request from its four fields, the list table and putting the
// whole list into the play queue.

#include "core/AppDelegate.h"

#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/RandomListScreen.h"
#include "screens/RandomPlaylistTableDelegate.h"
#include "screens/RandomPlaylistTableViewDataSource.h"
#include "screens/SearchScreen.h"
#include "screens/SongListFetch.h"

#include <array>
#include <chrono>

using namespace platform;

namespace {

// The texts a request is made from, in the order their parameters are sent.
using RandomListTexts = std::array<std::string, 4>;

constexpr std::array<std::string_view, 4> RandomPrefixes { RandomGenrePrefix, RandomFromYearPrefix,
    RandomToYearPrefix, RandomSizePrefix };

std::array<Ref<UITextField>, 4> RandomFields(const AppDelegate& app)
{
    return { app.txtGenre(), app.txtFromYear(), app.txtToYear(), app.txtListSize() };
}

} // namespace

std::string ListSizeText(std::string_view typed)
{
    if (auto size = ParseAsciiInt32(Trim(typed)))
        return std::to_string(*size);
    return std::string(DefaultListSizeText);
}

void AppDelegate::StartRandomPlaylistRequest(const Ref<Object>&)
{
    try {
        txtListSize()->setText(ListSizeText(txtListSize()->text()));
        RandomListTexts texts;
        auto fields = RandomFields(*this);
        for (std::size_t i = 0; i < fields.size(); ++i)
            texts[i] = fields[i]->text();

        auto worker = BackgroundWorker::Create();
        std::weak_ptr<AppDelegate> weakSelf = SharedAs<AppDelegate>();
        worker->AddDoWork([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->FetchRandomPlaylist(self, args);
        });
        worker->AddRunWorkerCompleted([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->OnRandomPlaylistCompleted(self, args);
        });

        waitRandomPlaylist()->startAnimating();
        for (const auto& field : fields)
            field->setEnabled(false);
        btnGetRandomPlaylist()->setEnabled(false);
        try {
            worker->RunWorkerAsync(texts);
        } catch (...) {
            // No worker, so no completion to end the busy state.
            EnableRandomPlaylistForm();
        }
    } catch (...) {
        // Nothing was asked; the form stays as it was.
    }
}

void AppDelegate::OnRandomFieldEditing(const Ref<Object>&) { }

void AppDelegate::OnGetRandomPlaylistTouched(const Ref<Object>& sender)
{
    try {
        bool editing = false;
        for (const auto& field : RandomFields(*this))
            editing = editing || field->isFirstResponder();
        if (!editing) {
            StartRandomPlaylistRequest(sender);
            return;
        }
        for (const auto& field : RandomFields(*this))
            field->resignFirstResponder();
    } catch (...) {
        // The form stays usable; the next tap tries again.
    }
}

void AppDelegate::FetchRandomPlaylist(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        Clock::Sleep(std::chrono::milliseconds(RandomListDelayMs));
        for (const auto& field : RandomFields(*this))
            if (field->isFirstResponder())
                return;

        // Cleared on the main thread, which is where the table reads the list; the table keeps
        // its rows until the next reload.
        RunLoop::Main().PostAndWait([this] { randomResults.clear(); });

        // Each value is encoded as a single query value, so no typed text can add or change a
        // parameter; the server judges the years and the size.
        const auto& texts = std::any_cast<const RandomListTexts&>(args.Argument);
        std::string parameters;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string value = Trim(texts[i]);
            if (!value.empty())
                AppendParameter(parameters, RandomPrefixes[i], value);
        }
        const ServerAccount account = Account();
        FetchSongList(
            *this, account,
            ParametersRequestAddress(RandomSongsRequestTemplate, account, parameters),
            RandomSongsQuery, [this] { ShowRandomPlaylistAlert(); },
            [this](SongList songs) { ShowRandomPlaylistResults(std::move(songs)); },
            [this](SongList songs) {
                randomResults.insert(randomResults.end(), songs.begin(), songs.end());
            });
    } catch (...) {
        // The request ends without a list; the completion makes the form usable again.
    }
}

void AppDelegate::OnRandomPlaylistCompleted(
    BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs&)
{
    AutoreleasePool pool;
    try {
        RunLoop::Main().PostAndWait([this] { EnableRandomPlaylistForm(); });
    } catch (...) {
        // The application is ending: there is no form left to enable.
    }
}

void AppDelegate::EnableRandomPlaylistForm()
{
    waitRandomPlaylist()->stopAnimating();
    for (const auto& field : RandomFields(*this))
        field->setEnabled(true);
    btnGetRandomPlaylist()->setEnabled(true);
}

void AppDelegate::ShowRandomPlaylistAlert()
{
    generalAlertDelegate = std::make_shared<GeneralAlertDelegate>(*this, AlertKind::GeneralFailure);
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
        std::string(RandomListNoAnswerMessage), generalAlertDelegate,
        std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void AppDelegate::ShowRandomPlaylistResults(std::vector<std::shared_ptr<NavItem>> results)
{
    randomResults = std::move(results);
    auto source = std::make_shared<RandomPlaylistTableViewDataSource>(*this);
    auto delegate = std::make_shared<RandomPlaylistTableDelegate>(*this);
    tblRandomPlaylist()->setDataSource(source);
    tblRandomPlaylist()->reloadData();
    tblRandomPlaylist()->setDelegate(delegate);
    randomTableDataSource = std::move(source);
    randomTableDelegate = std::move(delegate);
}

void AppDelegate::OnPlayAllRandomClicked(const Ref<Object>&)
{
    try {
        // An empty list has nothing to play: the queue and its playback stay as they are.
        if (randomResults.empty())
            return;
        StopPlayback(true);
        {
            std::lock_guard lock(queue->monitor);
            queue->items.assign(randomResults.begin(), randomResults.end());
        }
        RefreshQueueTable(false);
        PlayOrPause(0);
        ncMain()->popToRootViewControllerAnimated(true);
    } catch (...) {
        // The queue and the screens stay as the failing step left them.
    }
}

void AppDelegate::OnQueueAllRandomClicked(const Ref<Object>&)
{
    try {
        {
            std::lock_guard lock(queue->monitor);
            queue->items.insert(queue->items.end(), randomResults.begin(), randomResults.end());
        }
        RefreshQueueTable(false);
        ncMain()->popToRootViewControllerAnimated(true);
    } catch (...) {
        // The queue keeps the entries added; the screens stay as they are.
    }
}
