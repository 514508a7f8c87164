#pragma once

#include "core/PlaybackEntry.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Timer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

class AppDelegate;
struct AppModel;
class PlaybackDisplay;
class StreamingPlayback;
struct NavItem;
struct StartRequest;

namespace platform {
class Object;
class UIBarButtonItem;
} // namespace platform

// How long after a skip the new entry starts.
inline constexpr std::chrono::milliseconds StartDelayMs { 1500 };

// Playback: the two player slots and their lock, starting, pausing, stopping, skipping and
// seeking entries of the play queue, the player that fetches the next entry ahead and its
// take-over, the stream worker of each player and the audio cache's room, the transport buttons,
// shuffle and repeat, and the audio session. Touches the shared model (core/AppModel.h) and the
// transport outlets; shows everything else through the screens' display (core/PlaybackDisplay.h).
// Its methods live in PlaybackController.cpp (start, stop, skip, seek), PlaybackStream.cpp (the
// stream worker and the cache), PlaybackTransport.cpp, PlaybackShuffle.cpp and
// PlaybackAudioSession.cpp. Main thread unless a comment says otherwise.
class PlaybackController final : public PlaybackEntry {
public:
    // app owns the controller and the display, and outlives both.
    PlaybackController(AppDelegate& app, PlaybackDisplay& display);
    ~PlaybackController() override;

    // ---- Playback control (PlaybackController.cpp) ----
    // Seek-slider value handed to the restart of the track.
    float seekPosition = 0.0f;
    // One-shot delay after a skip before the new entry starts; its handlers run on a pool thread.
    platform::Timer startDelayTimer { StartDelayMs };
    void PrepareStartDelay() override;

    // Starts a background worker running RunStartTrack when 0 <= request.index < the queue's
    // count; otherwise nothing. Any thread holding no monitor.
    void StartTrack(const StartRequest& request) override;
    // The next-track rule; -1 for none. Any thread holding no monitor.
    std::int32_t GetAdjacentIndex(bool previous, bool restartIfPlayed = true);
    std::int32_t GetNextIndex() override;
    // Stops playback; stayOnScreen keeps the now-playing display as it is; ended is the current
    // player whose end brought this stop, if any. Any thread holding no monitor.
    void StopPlayback(
        bool stayOnScreen, const std::shared_ptr<StreamingPlayback>& ended = nullptr) override;
    // Takes over the pre-fetched player for queue[index]. Any thread holding no monitor.
    void PlayPrebufferedTrack(std::int32_t index) override;
    // Whether the player is in the current or the pre-fetch slot. Any thread.
    bool IsCurrentOrNextPlayer(const std::shared_ptr<StreamingPlayback>& candidate);
    // The handlers of the player events, on the thread that raised them.
    void OnPlayerFinished(const std::shared_ptr<StreamingPlayback>& sender);
    void OnPlayerStarted(const std::shared_ptr<StreamingPlayback>& sender);
    void OnPlayerPacketsDecoded(const std::shared_ptr<StreamingPlayback>& sender);
    void OnPlayerBuffersDrained(const std::shared_ptr<StreamingPlayback>& sender);
    // The play button and btnPause2 (also called with no sender). Main thread.
    void OnPlayPauseClicked(const platform::Ref<platform::Object>& sender) override;
    // A start worker's body; its argument is a StartRequest (playback/StartRequest.h).
    // Pauses or resumes on a toggle, else makes the entry's player and starts its stream worker.
    // Failures are dropped. Its worker thread.
    void RunStartTrack(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);
    // A play/pause toggle (a plain start of index while stopped). Any thread holding no monitor.
    void PlayOrPause(std::int32_t index) override;
    // The stop button. Main thread.
    void OnStopClicked(const platform::Ref<platform::Object>& sender) override;
    // The end of the queue with repeat off, or of a pass of the repeated queue in which no track
    // could be fetched, brought by the end of the current player. Main thread.
    void StopAtQueueEnd(const std::shared_ptr<StreamingPlayback>& ended);
    // Tracks in a row whose players ended without their track fetched; back to 0 when a fetched
    // track ends and when playback stops. Any thread.
    std::atomic<std::int32_t> unfetchedInARow { 0 };
    // The alert for a track that could not be fetched was shown since the user's last play
    // request: one request, one alert, however many entries it walks past. Any thread.
    std::atomic<bool> fetchFailedAlertShown { false };
    // The skip buttons move the shown entry and start it after the start delay; the previous
    // button restarts an entry that has played for a while. Main thread.
    void OnSkipNextTouched(const platform::Ref<platform::Object>& sender) override;
    void OnSkipPreviousTouched(const platform::Ref<platform::Object>& sender) override;
    // The start delay's expiry: starts the current entry. The timer's pool thread.
    void OnStartDelayElapsed();
    // Restarts the current entry at the seek slider's value. Main thread.
    void OnSeekSliderReleased(const platform::Ref<platform::Object>& sender) override;

    // How a take-over of the pre-fetched player for queue[index] went: done; not possible (the
    // player is missing, shut down, already taken or of another entry: start afresh); or left
    // alone because replacing, when given, is no longer the current player.
    enum class TakeOver { TookOver, NotReady, Superseded };
    TakeOver TakeOverPrefetched(
        std::int32_t index, const std::shared_ptr<StreamingPlayback>& replacing);

    // ---- Stream worker and audio cache (PlaybackStream.cpp) ----
    // The body of a player's stream worker; the worker's argument is the player.
    void RunStreamTrack(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);
    // lblBuffer takes the text of lblNextBuffer, which shows the placeholder. Main thread.
    void PromoteNextBufferLabel();
    // The worker's sequence for one player: its bytes from the cache file or the server, then,
    // while it plays, a look every 10 s whether the next entry should be fetched ahead. Returns
    // once the player is shut down or neither the current nor the pre-fetch player. The stream
    // worker's thread; failures come out of here.
    void StreamTrack(
        platform::BackgroundWorker& worker, const std::shared_ptr<StreamingPlayback>& streamed);
    // Feeds the player its cached file from the chunk its start fraction asks for. A failure
    // leaves the player without an end of data. The stream worker's thread.
    void PlayFromCacheFile(
        platform::BackgroundWorker& worker, const std::shared_ptr<StreamingPlayback>& streamed);
    // Downloads the track into the player, resuming up to three attempts, and keeps the download
    // as the track's cache file only when all of it arrived. The stream worker's thread.
    void DownloadAndStream(
        platform::BackgroundWorker& worker, const std::shared_ptr<StreamingPlayback>& streamed);
    // The buffer label of the player's slot (lblBuffer for the current player, else
    // lblNextBuffer) shows the placeholder. Main thread.
    void ResetBufferLabel(const std::shared_ptr<StreamingPlayback>& streamed);
    // lblNextBuffer takes the text of lblBuffer (the next entry is the same track). Main thread.
    void CopyBufferLabelToNext();
    // Evicts audio files, oldest first, until the cache bound leaves bytesNeeded free or no file
    // is left that may go: the files of the current and the fetched-ahead players and the files
    // open for reading or being written stay. False when the room could not be made. Any thread.
    bool MakeCacheRoom(std::int64_t bytesNeeded) override;

    // ---- Transport (PlaybackTransport.cpp) and audio session (PlaybackAudioSession.cpp) ----
    // The output queue was paused because the player ran out of data. Any thread.
    std::atomic<bool> bufferStalled { false };
    // Written by the settings (SetPauseOnRouteChange); read by the route-change handler.
    bool pauseOnRouteChange = false;
    void SetPauseOnRouteChange(bool pause) override;

    // Sets the button's image to the image of that number (a TransportImage of
    // playback/TransportImages.h; other numbers change nothing), under the button's lock. Any
    // thread holding no monitor: posts and waits.
    void SetButtonImage(
        const platform::Ref<platform::UIBarButtonItem>& button, int number) override;
    // The rest run on the main thread; workers post them and wait.
    void DisableTransport(bool prefetch);
    void EnableTransport(bool prefetch);
    void MarkBufferStalled(const std::shared_ptr<StreamingPlayback>& stalled);
    void ClearBufferStall(const std::shared_ptr<StreamingPlayback>& stalled);
    // Sets btnPause2's normal-state image to the image of that number, as SetButtonImage does for
    // a bar button item. Any thread holding no monitor: posts and waits.
    void SetPauseButtonImage(int number);
    // The repeat buttons: the next repeat mode, with its image on both. Main thread.
    void OnRepeatClicked(const platform::Ref<platform::Object>& sender) override;
    // The shuffle buttons: shuffles with the current entry first. Main thread.
    void OnShuffleClicked(const platform::Ref<platform::Object>& sender) override;
    // Shuffles the queue and renews the queue table (PlaybackShuffle.cpp). Main thread.
    void ShuffleQueue(bool keepCurrentFirst);
    // The audio session's interruption begins or ends: pauses the current player's output, or
    // starts it again when the player is meant to be playing. Failures are dropped. Main thread.
    void OnAudioSessionInterrupted();
    void OnAudioSessionResumed();
    // The output route changed: with pauseOnRouteChange on, playback pauses when the route
    // becomes RoutePauseName and resumes when it becomes RouteResumeName. Failures are dropped.
    // Main thread.
    void OnAudioRouteChanged(std::uint32_t property, std::uint32_t dataSize, const void* data);
    // Initialises the audio session for media playback with no route override and attaches the
    // interruption and route-change handlers. Once per process, at launch.
    void SetUpAudioSession() override;
    // The two output volume sliders: on the queue screen's playback toolbar and on the second
    // now-playing screen. At launch.
    void AddVolumeViews() override;

    // The transport outlets and the other subjects' entry points.
    AppDelegate& app;
    // app's shared model: every field of it playback reads or writes goes through this.
    AppModel& model;
    // What playback shows on the screens; it reaches them through nothing else.
    PlaybackDisplay& display;

private:
    // A skip: the current player goes, the screens show the entry at index at once, and it starts
    // once the start delay passes without another skip.
    void ShowEntryAndStartAfterDelay(std::int32_t index, const std::shared_ptr<NavItem>& entry);

    // Serialises every change of the player and nextPlayer slots with the shutdown of what they
    // held, so overlapping starts and take-overs never leave a player running unreferenced.
    // Held only for short sections: never across a post to the main thread, nor while a player
    // raises an event.
    // Lock order of playback, outermost first: playerSlotsMutex, then a player's bufferMutex
    // (StreamingPlayback), then its output queue's mutex (platform/audio). No thread takes one of
    // them while it holds one that comes later.
    std::mutex playerSlotsMutex;
};

// The program's playback controller, for the subjects above playback and for tests: the one the
// composition root made. Fails (UsedNothing) when app has none.
PlaybackController& PlaybackOf(AppDelegate& app);
