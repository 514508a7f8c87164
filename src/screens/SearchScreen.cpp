// The search screen: the song-query screen of the three search fields, whose results go to the
// play queue up to its maximum.

#include "screens/SearchScreen.h"

#include "core/AppDelegate.h"
#include "core/ServerInterface.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Text.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "playback/StartRequest.h"
#include "screens/Alerts.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/SearchResultTableDelegate.h"
#include "screens/SongQueryScreen.h"

using namespace platform;

namespace {

bool AnyTermTyped(AppDelegate& app)
{
    for (const auto& field : { app.txtSearchArtist(), app.txtSearchAlbum(), app.txtSearchSong() })
        if (!Trim(field->text()).empty())
            return true;
    return false;
}

// Appends the results up to the queue's maximum (one message when it is full), then back to the
// queue screen.
void QueueAllResults(AppDelegate& app, const SongList& results)
{
    bool full = false;
    {
        std::lock_guard lock(app.model.queue->monitor);
        for (const auto& entry : results) {
            if (static_cast<std::int64_t>(app.model.queue->items.size())
                >= app.model.maxQueueLength) {
                full = true;
                break;
            }
            app.model.queue->items.push_back(entry);
        }
    }
    if (full) {
        auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
            std::string(QueueFullMessageStart) + std::to_string(app.model.maxQueueLength)
                + std::string(QueueFullMessageEnd),
            std::make_shared<DummyUIAlertViewDelegate>(), std::string(DismissButtonTitle),
            std::vector<std::string> {});
        alert->show();
    }
    app.tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(app));
    app.tblQueue()->reloadData();
    app.ncMain()->popToRootViewControllerAnimated(true);
}

// The queue becomes the results, and the first of them plays.
void PlayAllResults(AppDelegate& app, const SongList& results)
{
    {
        std::lock_guard lock(app.model.queue->monitor);
        app.model.queue->items.clear();
    }
    try {
        QueueAllResults(app, results);
    } catch (...) {
        // The queue keeps the entries added before the failing step, and the first of them plays.
        DroppedFailure("playing all search results");
    }
    app.StartTrack({ .index = 0 });
    app.ncMain()->popToRootViewControllerAnimated(true);
}

} // namespace

SongQueryUse SearchScreenUse()
{
    return {
        .fields = { { &AppDelegate::txtSearchArtist, SearchArtistPrefix },
            { &AppDelegate::txtSearchAlbum, SearchAlbumPrefix },
            { &AppDelegate::txtSearchSong, SearchTitlePrefix } },
        .busyIndicator = &AppDelegate::waitSearch,
        .table = &AppDelegate::tblSearchResult,
        .screen = &AppDelegate::vcSearch,
        .title = SearchScreenTitle,
        .requestTemplate = SearchRequestTemplate,
        .songsQuery = SearchResultsQuery,
        .delayMs = SearchDelayMs,
        // The trim only decides whether a term is sent; the term goes as typed.
        .sendsTrimmed = false,
        .clearsTableBeforeRequest = true,
        .noAnswerMessage = NoAnswerMessage,
        .keepsAlertDelegate = false,
        .showsReorderControl = true,
        .prepare = AnyTermTyped,
        .queueAll = QueueAllResults,
        .playAll = PlayAllResults,
        .makeDelegate
        = [](AppDelegate& app, SongQueryScreen& screen) -> std::shared_ptr<UITableViewDelegate> {
            return std::make_shared<SearchResultTableDelegate>(app, screen);
        },
    };
}
