#pragma once

#include "core/PlaybackDisplay.h"

class NowPlayingScreen;
class QueueScreen;

// The screens' side of what playback shows: the queue table's calls go to the queue screen,
// the rest (the now-playing screens, the cover, the fetch-failed alert) to the now-playing
// screens. Made by the composition root; the screens outlive it.
class PlaybackScreens final : public PlaybackDisplay {
public:
    PlaybackScreens(QueueScreen& queue, NowPlayingScreen& nowPlaying);

    void PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer) override;
    void LoadCoverArt() override;
    void RefreshQueueTable(bool animated) override;
    void ReloadQueueRows(bool animated) override;
    void ShowShuffledQueue(std::int32_t shownIndex, std::size_t count) override;
    void ResetStopDisplay(bool stayOnScreen) override;
    void ShowFetchFailedAlert(const std::string& serverError) override;

private:
    QueueScreen& queue;
    NowPlayingScreen& nowPlaying;
};
