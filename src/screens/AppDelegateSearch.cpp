// The search screen: the search from its three fields, the results table and putting the
// results into the play queue.

#include "core/AppDelegate.h"

#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "playback/StartRequest.h"
#include "screens/Alerts.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/SearchResultTableDelegate.h"
#include "screens/SearchResultTableViewDataSource.h"
#include "screens/SearchScreen.h"
#include "screens/SongListFetch.h"

#include <array>
#include <chrono>

using namespace platform;

namespace {

// The search fields of the controller with the prefix of their parameter, in the order the
// parameters are sent.
std::array<std::pair<Ref<UITextField>, std::string_view>, 3> SearchFields(const AppDelegate& app)
{
    return { { { app.txtSearchArtist(), SearchArtistPrefix },
        { app.txtSearchAlbum(), SearchAlbumPrefix }, { app.txtSearchSong(), SearchTitlePrefix } } };
}

} // namespace

void AppDelegate::OnSearchClicked(const Ref<Object>&)
{
    try {
        RunLoop::Main().PostAndWait([this] { ShowSearchScreen(); });
    } catch (...) {
        // The screen shown stays; the next tap tries again.
    }
}

void AppDelegate::ShowSearchScreen()
{
    vcSearch()->navigationItem()->setTitle(std::string(SearchScreenTitle));
    ncMain()->pushViewController(vcSearch().Shared(), true);
}

void AppDelegate::StartSearchRequest(const Ref<Object>&)
{
    try {
        bool anyTerm = false;
        for (const auto& [field, prefix] : SearchFields(*this))
            anyTerm = anyTerm || !Trim(field->text()).empty();
        if (!anyTerm)
            return;

        waitSearch()->startAnimating();
        for (const auto& [field, prefix] : SearchFields(*this))
            field->setEnabled(false);

        auto worker = BackgroundWorker::Create();
        std::weak_ptr<AppDelegate> weakSelf = SharedAs<AppDelegate>();
        worker->AddDoWork([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->FetchSearchResults(self, args);
        });
        worker->AddRunWorkerCompleted([weakSelf](BackgroundWorker& self, auto& args) {
            if (auto app = weakSelf.lock())
                app->OnSearchCompleted(self, args);
        });
        worker->RunWorkerAsync();
    } catch (...) {
        // The fields stay usable whatever the screen's state.
    }
}

void AppDelegate::OnSearchFieldEditing(const Ref<Object>&) { }

void AppDelegate::FetchSearchResults(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs&)
{
    AutoreleasePool pool;
    try {
        Clock::Sleep(std::chrono::milliseconds(SearchDelayMs));
        for (const auto& [field, prefix] : SearchFields(*this))
            if (field->isFirstResponder())
                return;

        RunLoop::Main().PostAndWait([this] { ResetSearchResultsTable(); });

        // The trim only decides whether a term is sent; the term goes as typed, each one encoded
        // as a single value so that no typed text can add or change a parameter.
        std::string parameters;
        for (const auto& [field, prefix] : SearchFields(*this)) {
            std::string text = field->text();
            if (!Trim(text).empty())
                AppendParameter(parameters, prefix, text);
        }
        const ServerAccount account = Account();
        FetchSongList(
            *this, account, ParametersRequestAddress(SearchRequestTemplate, account, parameters),
            SearchResultsQuery, [this] { ShowSearchNoAnswerAlert(); },
            [this](SongList songs) { ShowSearchResults(std::move(songs)); },
            [this](SongList songs) {
                searchResults.insert(searchResults.end(), songs.begin(), songs.end());
            });
    } catch (...) {
        // The search ends without results; the completion makes the form usable again.
    }
}

void AppDelegate::OnSearchCompleted(
    BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs&)
{
    AutoreleasePool pool;
    try {
        RunLoop::Main().PostAndWait([this] { EnableSearchForm(); });
    } catch (...) {
        // The application is ending: there is no form left to enable.
    }
}

void AppDelegate::EnableSearchForm()
{
    waitSearch()->stopAnimating();
    for (const auto& [field, prefix] : SearchFields(*this))
        field->setEnabled(true);
}

void AppDelegate::ResignSearchFields()
{
    for (const auto& [field, prefix] : SearchFields(*this))
        field->resignFirstResponder();
}

void AppDelegate::ResetSearchResultsTable()
{
    ResignSearchFields();
    searchResults.clear();
    auto source = std::make_shared<SearchResultTableViewDataSource>(*this);
    tblSearchResult()->setDataSource(source);
    tblSearchResult()->reloadData();
    searchTableDataSource = std::move(source);
}

void AppDelegate::ShowSearchNoAnswerAlert()
{
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            std::make_shared<GeneralAlertDelegate>(*this, AlertKind::GeneralFailure),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void AppDelegate::ShowServerErrorAlert(const std::string& message)
{
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle), ServerTextForAlert(message),
        std::make_shared<GeneralAlertDelegate>(*this, AlertKind::ServerError),
        std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}

void AppDelegate::ShowSearchResults(std::vector<std::shared_ptr<NavItem>> results)
{
    searchResults = std::move(results);
    auto source = std::make_shared<SearchResultTableViewDataSource>(*this);
    auto delegate = std::make_shared<SearchResultTableDelegate>(*this);
    tblSearchResult()->setDataSource(source);
    tblSearchResult()->reloadData();
    tblSearchResult()->setDelegate(delegate);
    searchTableDataSource = std::move(source);
    searchTableDelegate = std::move(delegate);
}

void AppDelegate::QueueAllSearchResults(const Ref<Object>&)
{
    try {
        bool full = false;
        {
            std::lock_guard lock(queue->monitor);
            for (const auto& entry : searchResults) {
                if (static_cast<std::int64_t>(queue->items.size()) >= maxQueueLength) {
                    full = true;
                    break;
                }
                queue->items.push_back(entry);
            }
        }
        if (full) {
            auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
                std::string(QueueFullMessageStart) + std::to_string(maxQueueLength)
                    + std::string(QueueFullMessageEnd),
                std::make_shared<DummyUIAlertViewDelegate>(), std::string(DismissButtonTitle),
                std::vector<std::string> {});
            alert->show();
        }
        tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(*this));
        tblQueue()->reloadData();
        ncMain()->popToRootViewControllerAnimated(true);
    } catch (...) {
        // The queue keeps the entries added before the failing step.
    }
}

void AppDelegate::OnPlayAllSearchResultsClicked(const Ref<Object>& sender)
{
    try {
        // Emptying the queue for no results would leave the playing track without its entry.
        if (searchResults.empty())
            return;
        {
            std::lock_guard lock(queue->monitor);
            queue->items.clear();
        }
        QueueAllSearchResults(sender);
        StartTrack({ .index = 0 });
        ncMain()->popToRootViewControllerAnimated(true);
    } catch (...) {
        // The queue and the screens stay as the failing step left them.
    }
}
