#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class StreamingPlayback;

// What playback shows on the screens above it: the now-playing screens and their cover, the
// queue table and the alert for a track that could not be fetched. Playback reaches the screens
// only through this; the composition root (src/app) hands AppDelegate the screens' one
// implementation (screens/PlaybackScreens.h).
class PlaybackDisplay {
public:
    virtual ~PlaybackDisplay() = default;

    // Refreshes both now-playing screens for the current entry, unless there is no player.
    // Failures are dropped. Any thread holding no monitor: the work runs on the main thread,
    // which the caller waits for. With startedPlayer, shows nothing once that player was let go
    // (a stop during its start).
    virtual void PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer) = 0;
    // Shows the current entry's cover unless it is already shown; returns without waiting for
    // the download. Any thread holding no monitor.
    virtual void LoadCoverArt() = 0;
    // Gives the queue table a new data source, reloads it and scrolls the current entry to the
    // middle. Failures are dropped. Any thread holding no monitor; waits for the main thread.
    virtual void RefreshQueueTable(bool animated) = 0;
    // Reloads the queue rows on screen whose playing mark no longer matches the player. Any
    // thread holding no monitor; waits for the main thread.
    virtual void ReloadQueueRows(bool animated) = 0;
    // The shuffled queue from its first row, and the track number of the shown entry. Main
    // thread.
    virtual void ShowShuffledQueue(std::int32_t shownIndex, std::size_t count) = 0;
    // Unless stayOnScreen: empties the track labels, shows the idle covers, slides the queue view
    // back over the track information and forgets the shown cover. Main thread.
    virtual void ResetStopDisplay(bool stayOnScreen) = 0;
    // A track could not be fetched: the server's error text, or that it did not answer. Nothing
    // while the last such alert is still up. Main thread.
    virtual void ShowFetchFailedAlert(const std::string& serverError) = 0;
};
