/*
 * Forwards each call unchanged to the `AppDelegate` it was made with. Playback code reaches the
 * now-playing update, cover loading, queue table refreshes, the shuffled-queue display, the stop
 * reset and the fetch-failure alert through this one object.
 */
#include "screens/PlaybackScreens.h"

#include "core/AppDelegate.h"

PlaybackScreens::PlaybackScreens(AppDelegate& app)
    : app(app)
{
}

void PlaybackScreens::PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer)
{
    app.PostNowPlayingUpdate(startedPlayer);
}

void PlaybackScreens::LoadCoverArt() { app.LoadCoverArt(); }

void PlaybackScreens::RefreshQueueTable(bool animated) { app.RefreshQueueTable(animated); }

void PlaybackScreens::ReloadQueueRows(bool animated) { app.ReloadQueueRows(animated); }

void PlaybackScreens::ShowShuffledQueue(std::int32_t shownIndex, std::size_t count)
{
    app.ShowShuffledQueue(shownIndex, count);
}

void PlaybackScreens::ResetStopDisplay(bool stayOnScreen) { app.ResetStopDisplay(stayOnScreen); }

void PlaybackScreens::ShowFetchFailedAlert(const std::string& serverError)
{
    app.ShowFetchFailedAlert(serverError);
}
