#include "screens/PlaybackScreens.h"

#include "screens/NowPlayingScreen.h"
#include "screens/QueueScreen.h"

PlaybackScreens::PlaybackScreens(QueueScreen& queue, NowPlayingScreen& nowPlaying)
    : queue(queue)
    , nowPlaying(nowPlaying)
{
}

void PlaybackScreens::PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer)
{
    nowPlaying.PostNowPlayingUpdate(startedPlayer);
}

void PlaybackScreens::LoadCoverArt() { nowPlaying.LoadCoverArt(); }

void PlaybackScreens::RefreshQueueTable(bool animated) { queue.RefreshQueueTable(animated); }

void PlaybackScreens::ReloadQueueRows(bool animated) { queue.ReloadQueueRows(animated); }

void PlaybackScreens::ShowShuffledQueue(std::int32_t shownIndex, std::size_t count)
{
    queue.ShowShuffledQueue(shownIndex, count);
}

void PlaybackScreens::ResetStopDisplay(bool stayOnScreen)
{
    nowPlaying.ResetStopDisplay(stayOnScreen);
}

void PlaybackScreens::ShowFetchFailedAlert(const std::string& serverError)
{
    nowPlaying.ShowFetchFailedAlert(serverError);
}
