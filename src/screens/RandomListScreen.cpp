// The random-list screen: the song-query screen of the genre, the years and the list size, whose
// whole list goes to the play queue.

#include "screens/RandomListScreen.h"

#include "core/AppDelegate.h"
#include "core/ServerInterface.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/Text.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "screens/RandomPlaylistTableDelegate.h"
#include "screens/SongQueryScreen.h"

using namespace platform;

namespace {

// The list size is written back as a whole number (or the default) before it is sent.
bool WriteBackListSize(AppDelegate& app)
{
    app.txtListSize()->setText(ListSizeText(app.txtListSize()->text()));
    return true;
}

// Appends the whole list to the queue, then back to the queue screen.
void QueueWholeList(AppDelegate& app, const SongList& songs)
{
    {
        std::lock_guard lock(app.model.queue->monitor);
        app.model.queue->items.insert(app.model.queue->items.end(), songs.begin(), songs.end());
    }
    app.RefreshQueueTable(false);
    app.ncMain()->popToRootViewControllerAnimated(true);
}

// The queue becomes the list and its first song plays; back to the queue screen. The list's own
// size bounds the queue here, not maxQueueLength.
void PlayWholeList(AppDelegate& app, const SongList& songs)
{
    app.StopPlayback(true);
    {
        std::lock_guard lock(app.model.queue->monitor);
        app.model.queue->items.assign(songs.begin(), songs.end());
    }
    app.RefreshQueueTable(false);
    app.PlayOrPause(0);
    app.ncMain()->popToRootViewControllerAnimated(true);
}

} // namespace

std::string ListSizeText(std::string_view typed)
{
    if (auto size = ParseAsciiInt32(Trim(typed)))
        return std::to_string(*size);
    return std::string(DefaultListSizeText);
}

SongQueryUse RandomListScreenUse()
{
    return {
        .fields = { { &AppDelegate::txtGenre, RandomGenrePrefix },
            { &AppDelegate::txtFromYear, RandomFromYearPrefix },
            { &AppDelegate::txtToYear, RandomToYearPrefix },
            { &AppDelegate::txtListSize, RandomSizePrefix } },
        .busyIndicator = &AppDelegate::waitRandomPlaylist,
        .table = &AppDelegate::tblRandomPlaylist,
        .fetchButton = &AppDelegate::btnGetRandomPlaylist,
        .requestTemplate = RandomSongsRequestTemplate,
        .songsQuery = RandomSongsQuery,
        .delayMs = RandomListDelayMs,
        .sendsTrimmed = true,
        // The table keeps its rows until the next reload.
        .clearsTableBeforeRequest = false,
        .noAnswerMessage = RandomListNoAnswerMessage,
        .keepsAlertDelegate = true,
        .showsReorderControl = false,
        .prepare = WriteBackListSize,
        .queueAll = QueueWholeList,
        .playAll = PlayWholeList,
        .makeDelegate
        = [](AppDelegate& app, SongQueryScreen& screen) -> std::shared_ptr<UITableViewDelegate> {
            return std::make_shared<RandomPlaylistTableDelegate>(app, screen);
        },
    };
}
