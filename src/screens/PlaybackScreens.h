#pragma once

#include "core/PlaybackDisplay.h"

class AppDelegate;

// The screens' side of what playback shows: the now-playing screens, the cover, the queue table
// and the fetch-failed alert, each handed to the screen that shows it. Made by the composition
// root; app outlives it.
class PlaybackScreens final : public PlaybackDisplay {
public:
    explicit PlaybackScreens(AppDelegate& app);

    void PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer) override;
    void LoadCoverArt() override;
    void RefreshQueueTable(bool animated) override;
    void ReloadQueueRows(bool animated) override;
    void ShowShuffledQueue(std::int32_t shownIndex, std::size_t count) override;
    void ResetStopDisplay(bool stayOnScreen) override;
    void ShowFetchFailedAlert(const std::string& serverError) override;

private:
    AppDelegate& app;
};
