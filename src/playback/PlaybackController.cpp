// Playback control: starting, pausing and stopping entries of the play queue, the player that
// fetches the next entry ahead and its take-over, the next-track rule over the queue, the skip
// buttons with their start delay, and seeking.

#include "playback/PlaybackController.h"

#include "core/AppDelegate.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISlider.h"
#include "playback/NextTrackRule.h"
#include "playback/StartRequest.h"
#include "playback/StopDisplay.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"

#include <mutex>

using namespace platform;

namespace {

// Whether the player fetched ahead can become the current player for entry: it must still be
// held (a shut-down or already taken player would give silence under a playing display).
bool CanTakeOver(
    const std::shared_ptr<StreamingPlayback>& ahead, const std::shared_ptr<NavItem>& entry)
{
    return ahead && entry && !ahead->disposed && ahead->holdPaused && ahead->item
        && ahead->item->entryId == entry->entryId;
}

void ShutDownUnlessDisposed(const std::shared_ptr<StreamingPlayback>& player)
{
    if (player && !player->disposed)
        player->Shutdown();
}

// The player's end is no longer the current entry's: the user stopped it or went elsewhere, or
// another player took its slot. Under the slot lock.
void DismissLocked(const std::shared_ptr<StreamingPlayback>& player)
{
    if (player)
        player->dismissed = true;
}

// Lets a player go from its slot. Under the slot lock.
void LetGoLocked(const std::shared_ptr<StreamingPlayback>& player)
{
    DismissLocked(player);
    ShutDownUnlessDisposed(player);
}

// The handlers hold the application weakly, and through it its playback: a player may outlive
// them by a moment.
void SubscribeEvents(PlaybackController& playback, StreamingPlayback& player)
{
    std::weak_ptr<AppDelegate> weakApp = playback.app.SharedAs<AppDelegate>();
    player.Finished.AddHandler(
        [weakApp, &playback](const std::shared_ptr<StreamingPlayback>& sender) {
            if (auto owner = weakApp.lock())
                playback.OnPlayerFinished(sender);
        });
    player.Started.AddHandler(
        [weakApp, &playback](const std::shared_ptr<StreamingPlayback>& sender) {
            if (auto owner = weakApp.lock())
                playback.OnPlayerStarted(sender);
        });
    player.PacketsDecoded.AddHandler(
        [weakApp, &playback](const std::shared_ptr<StreamingPlayback>& sender) {
            if (auto owner = weakApp.lock())
                playback.OnPlayerPacketsDecoded(sender);
        });
    player.BuffersDrained.AddHandler(
        [weakApp, &playback](const std::shared_ptr<StreamingPlayback>& sender) {
            if (auto owner = weakApp.lock())
                playback.OnPlayerBuffersDrained(sender);
        });
}

std::shared_ptr<StreamingPlayback> MakePlayer(
    const std::shared_ptr<NavItem>& entry, float startFraction, bool held)
{
    auto made = std::make_shared<StreamingPlayback>();
    made->item = entry;
    made->progress = startFraction;
    made->holdPaused = held;
    made->durationSeconds = entry->durationSeconds;
    made->positionSeconds
        = static_cast<int>(startFraction * static_cast<float>(entry->durationSeconds));
    return made;
}

void ShowBufferPlaceholders(AppDelegate& app)
{
    RunLoop::Main().PostAndWait([&] {
        app.lblBuffer()->setText(std::string(BufferPlaceholder));
        app.lblNextBuffer()->setText(std::string(BufferPlaceholder));
    });
}

} // namespace

PlaybackController::PlaybackController(AppDelegate& app, PlaybackDisplay& display)
    : app(app)
    , model(app.model)
    , display(display)
{
}

PlaybackController::~PlaybackController() = default;

PlaybackController& PlaybackOf(AppDelegate& app)
{
    if (!app.playback)
        throw Failure(FailureKind::UsedNothing, "the application has no playback controller");
    return dynamic_cast<PlaybackController&>(*app.playback);
}

void PlaybackController::PrepareStartDelay()
{
    // The delay after a skip fires once per restart.
    startDelayTimer.SetAutoReset(false);
    startDelayTimer.AddElapsed([weakApp = std::weak_ptr(app.SharedAs<AppDelegate>()), this] {
        if (auto owner = weakApp.lock())
            OnStartDelayElapsed();
    });
    startDelayTimer.Stop();
}

void PlaybackController::StartTrack(const StartRequest& request)
{
    if (!model.queue->EntryAt(request.index))
        return;
    auto worker = BackgroundWorker::Create();
    worker->AddDoWork(
        [owner = app.SharedAs<AppDelegate>(), this](BackgroundWorker& running,
            BackgroundWorker::DoWorkEventArgs& args) { RunStartTrack(running, args); });
    worker->RunWorkerAsync(request);
}

void PlaybackController::PlayOrPause(std::int32_t index)
{
    StartTrack({ .index = index, .toggle = true });
}

void PlaybackController::OnPlayPauseClicked(const Ref<Object>&)
{
    if (model.queue->Count() != 0)
        PlayOrPause(0);
}

void PlaybackController::OnStopClicked(const Ref<Object>&) { StopPlayback(false); }

void PlaybackController::StopAtQueueEnd(const std::shared_ptr<StreamingPlayback>& ended)
{
    StopPlayback(false, ended);
}

void PlaybackController::RunStartTrack(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        const auto request = std::any_cast<StartRequest>(args.Argument);
        if (!model.queue->EntryAt(request.index))
            return;
        // Not waited for: the track's request must not wait for the main thread's next frame.
        // The enabling below is posted after it, so the two keep their order.
        RunLoop::Main().Post(
            [owner = app.SharedAs<AppDelegate>(), this, prefetch = request.prefetch] {
                try {
                    DisableTransport(prefetch);
                } catch (...) {
                    // The buttons keep their state; the start goes on.
                    DroppedFailure("a start's transport buttons");
                }
            });
        std::shared_ptr<StreamingPlayback> started; // the player this start made current

        if (request.toggle && !request.prefetch && model.playState == PlayState::Playing) {
            if (auto current = model.player.load(); current && !current->disposed)
                current->Pause();
            // The state first: a start fetching ahead that ends meanwhile then either sees the
            // pause and leaves the images alone, or shows playing before these images come.
            model.playState = PlayState::Paused;
            SetButtonImage(app.btnPlay(), TransportImage::PlayWhilePaused);
            SetPauseButtonImage(TransportImage::LargePlayWhilePaused);
        } else if (request.toggle && !request.prefetch && model.playState == PlayState::Paused) {
            if (auto current = model.player.load();
                current && !current->disposed && !current->holdPaused)
                current->Resume();
            model.playState = PlayState::Playing;
            SetButtonImage(app.btnPlay(), TransportImage::PauseWhilePlaying);
            SetPauseButtonImage(TransportImage::LargePauseWhilePlaying);
        } else {
            if (request.stopFirst)
                StopPlayback(true);
            if (!request.prefetch && !request.continuing)
                fetchFailedAlertShown = false;
            // Read again: the stop or another thread may have changed the queue meanwhile.
            auto entry = model.queue->EntryAt(request.index);
            if (!entry)
                return;
            auto made = MakePlayer(entry, request.startFraction, request.prefetch);
            SubscribeEvents(*this, *made);
            auto streamWorker = BackgroundWorker::Create();
            streamWorker->SetWorkerSupportsCancellation(true);
            streamWorker->AddDoWork(
                [owner = app.SharedAs<AppDelegate>(), this](
                    BackgroundWorker& running, BackgroundWorker::DoWorkEventArgs& streamArgs) {
                    RunStreamTrack(running, streamArgs);
                });
            {
                std::lock_guard slots(playerSlotsMutex);
                if (request.prefetch) {
                    LetGoLocked(model.nextPlayer.exchange(made));
                } else {
                    LetGoLocked(model.player.exchange(made));
                    model.currentIndex = request.index;
                    model.currentItem.store(entry);
                    started = made;
                }
                // Started inside, so a start that replaces this player waits until its worker
                // exists and sees the player shut down.
                streamWorker->RunWorkerAsync(made);
            }
            if (!request.prefetch) {
                if (request.startFraction == 0.0f) {
                    // Once the server has taken the track's request, and never before it.
                    made->WhenSourceAnswered([owner = app.SharedAs<AppDelegate>(), this] {
                        RunLoop::Main().Post([owner, this] { display.LoadCoverArt(); });
                    });
                    // The cover can take seconds: a stop meanwhile ends this start's display too.
                    if (!made->disposed) {
                        display.PostNowPlayingUpdate(made);
                        display.ReloadQueueRows(true);
                    }
                }
                // Only while its player is still current: a stop that came meanwhile shut it
                // down, and the display must not show that stopped track as playing.
                std::lock_guard slots(playerSlotsMutex);
                if (model.player.load() == made && !made->dismissed && !made->disposed)
                    model.playState = PlayState::Playing;
            }
        }

        RunLoop::Main().PostAndWait([&] {
            EnableTransport(request.prefetch);
            // A stop during this start has let its player go: nothing is left to stop.
            if (started && started->dismissed && model.player.load() == started)
                app.btnStop()->setEnabled(false);
        });
    } catch (...) {
        // The transport stays disabled until a later start completes.
        DroppedFailure("a start's end");
    }
}

std::int32_t PlaybackController::GetAdjacentIndex(bool previous, bool restartIfPlayed)
{
    QueuePosition at;
    {
        std::lock_guard lock(model.queue->monitor);
        at.queueCount = static_cast<int>(model.queue->items.size());
        at.currentIndex = model.currentIndex;
        auto current = model.player.load();
        at.hasPlayer = current != nullptr;
        at.positionSeconds = current ? current->positionSeconds.load() : 0;
        at.repeatMode = model.repeatMode;
    }
    return ::GetAdjacentIndex(at, previous, restartIfPlayed);
}

std::int32_t PlaybackController::GetNextIndex() { return GetAdjacentIndex(false, true); }

void PlaybackController::StopPlayback(
    bool stayOnScreen, const std::shared_ptr<StreamingPlayback>& ended)
{
    model.playState = PlayState::Stopped;
    unfetchedInARow = 0;
    auto showStopped = [self = app.SharedAs<AppDelegate>()] {
        try {
            self->lblSongTime2()->setText(std::string(StoppedTimeText));
            self->lblRemainingTime2()->setText(std::string(StoppedTimeText));
            self->sldSeek()->setValue(0.0f);
            self->lblBuffer()->setText(std::string(BufferPlaceholder));
            self->lblNextBuffer()->setText(std::string(BufferPlaceholder));
        } catch (...) {
            // The players stop even when the display cannot show it.
            DroppedFailure("the stop's display");
        }
    };
    // Not waited for on a worker: a start that stops first must not wait for the main thread's
    // next frame before its track's request. Whatever this stop shows later is posted after it.
    if (RunLoop::IsMainThread())
        showStopped();
    else
        RunLoop::Main().Post(showStopped);

    std::shared_ptr<StreamingPlayback> current;
    std::shared_ptr<StreamingPlayback> ahead;
    // Whether this stop is the one that ends the current player: a start still under way has
    // not enabled the stop button yet, and its track must stop all the same. The player whose
    // end brought this stop is already marked let go by then.
    bool endsCurrent = false;
    try {
        std::lock_guard slots(playerSlotsMutex);
        current = model.player.load();
        ahead = model.nextPlayer.load();
        endsCurrent = current && (!current->dismissed || current == ended);
        LetGoLocked(current);
        DismissLocked(ahead);
        if (ahead && !ahead->cleanedUp)
            ahead->Shutdown();
        // Again under the slot lock, so a start that marked its player playing just before this
        // stop shut it down doesn't leave the state at playing.
        model.playState = PlayState::Stopped;
    } catch (...) {
        // Whatever could not be shut down plays on until its track ends.
        DroppedFailure("the stop's shutdown of the players");
    }

    try {
        if (!stayOnScreen)
            RunLoop::Main().PostAndWait(
                [&] { app.ncMain()->dismissModalViewControllerAnimated(true); });
    } catch (...) {
        // The now-playing screen stays up; the stop goes on.
        DroppedFailure("the stop's now-playing screen");
    }

    try {
        // Nothing was shown as playing, whatever the buttons say: the display has nothing to
        // undo, and the main thread need not be asked.
        if (model.currentIndex == -1)
            return;
        // Decided on the main thread, where the buttons change: a second stop finds the stop
        // button disabled and leaves the display alone.
        bool wasPlaying = false;
        RunLoop::Main().PostAndWait([&] {
            wasPlaying = model.currentIndex != -1 && (app.btnStop()->isEnabled() || endsCurrent);
            if (!wasPlaying)
                return;
            app.btnStop()->setEnabled(false);
            app.btnPlay()->setEnabled(false);
            app.btnShuffle()->setEnabled(false);
            app.btnSkipNext()->setEnabled(false);
            app.btnPause2()->setEnabled(false);
            app.btnSkipPrevious()->setEnabled(false);
        });
        if (!wasPlaying)
            return;
        for (const auto& stopped : { current, ahead }) {
            if (!stopped)
                continue;
            stopped->durationSeconds = 0;
            stopped->positionSeconds = 0;
        }
        SetButtonImage(app.btnPlay(), TransportImage::PlayWhileStopped);
        model.currentItem.store(nullptr);
        model.currentIndex = -1;
        display.RefreshQueueTable(false);
        AutoreleasePool pool;
        RunLoop::Main().PostAndWait([&] { display.ResetStopDisplay(stayOnScreen); });
    } catch (...) {
        // The display keeps what it showed.
        DroppedFailure("the stop's display reset");
    }
}

void PlaybackController::OnPlayerFinished(const std::shared_ptr<StreamingPlayback>& sender)
{
    try {
        {
            // Only the current player's end moves the queue on, and only once: a pre-fetch
            // player, and one the user stopped, skipped away from or replaced, end quietly.
            std::lock_guard slots(playerSlotsMutex);
            if (!sender || sender != model.player.load() || sender->dismissed)
                return;
            sender->dismissed = true;
        }
        bool unfetched = sender->fetchFailed;
        std::int32_t failedInARow = unfetched ? ++unfetchedInARow : (unfetchedInARow = 0);
        std::int32_t next = GetNextIndex();
        // Repeating, a whole round in which no track could be fetched ends it too: the whole
        // queue when it repeats, its one entry when that repeats.
        const std::int32_t round = model.repeatMode == RepeatOne ? 1 : model.queue->Count();
        bool passFailed = unfetched && model.repeatMode != RepeatOff && failedInARow >= round;
        // Said at the first entry that can't be fetched, while the queue goes on past it: a
        // walk past many such entries would otherwise leave the user in silence for minutes.
        if (unfetched && !fetchFailedAlertShown.exchange(true)) {
            const std::string serverError = sender->ServerError();
            RunLoop::Main().PostAndWait([&] { display.ShowFetchFailedAlert(serverError); });
        }
        if (next == -1 || passFailed) {
            RunLoop::Main().PostAndWait([&] { StopAtQueueEnd(sender); });
            return;
        }
        ShutDownUnlessDisposed(sender);
        if (TakeOverPrefetched(next, sender) != TakeOver::NotReady)
            return;
        ShowBufferPlaceholders(app);
        StartTrack({ .index = next, .continuing = true });
    } catch (...) {
        // Dropped: the next start comes from the user.
        DroppedFailure("a player's end");
    }
}

PlaybackController::TakeOver PlaybackController::TakeOverPrefetched(
    std::int32_t index, const std::shared_ptr<StreamingPlayback>& replacing)
{
    auto entry = model.queue->EntryAt(index);
    std::shared_ptr<StreamingPlayback> taken;
    {
        std::lock_guard slots(playerSlotsMutex);
        if (replacing && model.player.load() != replacing)
            return TakeOver::Superseded;
        auto ahead = model.nextPlayer.load();
        if (!CanTakeOver(ahead, entry))
            return TakeOver::NotReady;
        LetGoLocked(model.player.exchange(ahead));
        model.currentIndex = index;
        model.currentItem.store(entry);
        // The slot never stays empty after a take-over: nothing is fetched ahead of this entry
        // yet, and the placeholder says so.
        model.nextPlayer.store(std::make_shared<StreamingPlayback>(true));
        taken = ahead;
    }

    RunLoop::Main().PostAndWait([&] { PromoteNextBufferLabel(); });
    display.PostNowPlayingUpdate(nullptr);
    display.LoadCoverArt();
    display.ReloadQueueRows(true);
    // The taken player plays at once, so a paused display must show playing.
    if (model.playState.exchange(PlayState::Playing) == PlayState::Paused) {
        SetButtonImage(app.btnPlay(), TransportImage::PauseWhilePlaying);
        SetPauseButtonImage(TransportImage::LargePauseWhilePlaying);
    }
    taken->holdPaused = false;
    // Outside the slot lock: a player whose feed ended without an output queue finishes right
    // here, and that moves on to the entry after it. One still waiting for its first bytes starts
    // when they come.
    taken->StartQueueIfNeeded();
    return TakeOver::TookOver;
}

void PlaybackController::PlayPrebufferedTrack(std::int32_t index)
{
    AutoreleasePool pool;
    try {
        if (TakeOverPrefetched(index, nullptr) != TakeOver::NotReady)
            return;
        // Nothing usable was fetched ahead for this entry: it starts with a stream of its own.
        {
            std::lock_guard slots(playerSlotsMutex);
            ShutDownUnlessDisposed(model.nextPlayer.load());
        }
        StartTrack({ .index = index, .stopFirst = true });
    } catch (...) {
        // Dropped: the entry stays unplayed.
        DroppedFailure("taking over the pre-fetched player");
    }
}

bool PlaybackController::IsCurrentOrNextPlayer(const std::shared_ptr<StreamingPlayback>& candidate)
{
    // Both slots at one moment: a take-over moves a player from one to the other.
    std::lock_guard slots(playerSlotsMutex);
    return candidate && (model.player.load() == candidate || model.nextPlayer.load() == candidate);
}

void PlaybackController::OnPlayerStarted(const std::shared_ptr<StreamingPlayback>&) { }

void PlaybackController::OnPlayerBuffersDrained(const std::shared_ptr<StreamingPlayback>& sender)
{
    if (sender && sender->outputQueue && sender->started)
        RunLoop::Main().PostAndWait([&] { MarkBufferStalled(sender); });
}

void PlaybackController::OnPlayerPacketsDecoded(const std::shared_ptr<StreamingPlayback>& sender)
{
    if (sender && sender->started && bufferStalled)
        RunLoop::Main().PostAndWait([&] { ClearBufferStall(sender); });
}

void PlaybackController::ShowEntryAndStartAfterDelay(
    std::int32_t index, const std::shared_ptr<NavItem>& entry)
{
    if (startDelayTimer.Enabled())
        startDelayTimer.Stop();
    {
        std::lock_guard slots(playerSlotsMutex);
        LetGoLocked(model.player.load());
    }
    model.currentIndex = index;
    model.currentItem.store(entry);
    display.PostNowPlayingUpdate(nullptr);
    display.LoadCoverArt();
    startDelayTimer.Start();
}

void PlaybackController::OnSkipNextTouched(const Ref<Object>&)
{
    AutoreleasePool pool;
    try {
        std::int32_t index = GetAdjacentIndex(false, true);
        if (index == -1)
            return;
        auto entry = model.queue->EntryAt(index);
        if (!entry)
            return;
        app.btnSkipNext()->setEnabled(false);
        ShowEntryAndStartAfterDelay(index, entry);
        app.btnSkipNext()->setEnabled(true);
    } catch (...) {
        // Dropped: the shown entry stays where it was.
        DroppedFailure("the skip to the next entry");
    }
}

void PlaybackController::OnSkipPreviousTouched(const Ref<Object>&)
{
    AutoreleasePool pool;
    try {
        std::int32_t index = GetAdjacentIndex(true, true);
        if (index == -1)
            return;
        auto entry = model.queue->EntryAt(index);
        if (!entry)
            return;
        app.btnSkipPrevious()->setEnabled(false);
        if (index == model.currentIndex) {
            // The start worker enables the button again.
            app.sldSeek()->setValue(0.0f);
            StartTrack({ .index = index, .stopFirst = true });
            return;
        }
        ShowEntryAndStartAfterDelay(index, entry);
        app.btnSkipPrevious()->setEnabled(true);
    } catch (...) {
        // Dropped: the shown entry stays where it was.
        DroppedFailure("the skip to the previous entry");
    }
}

void PlaybackController::OnStartDelayElapsed()
{
    AutoreleasePool pool;
    try {
        if (startDelayTimer.Enabled())
            startDelayTimer.Stop();
        RunLoop::Main().PostAndWait(
            [&] { app.lblNextBuffer()->setText(std::string(BufferPlaceholder)); });
        PlayPrebufferedTrack(model.currentIndex);
    } catch (...) {
        // Dropped: the shown entry does not start.
        DroppedFailure("the start after a skip");
    }
}

void PlaybackController::OnSeekSliderReleased(const Ref<Object>&)
{
    try {
        float value = app.sldSeek()->value();
        if (value == seekPosition)
            return;
        seekPosition = value;
        StartTrack({ .index = model.currentIndex, .startFraction = value });
        app.sldSeek()->setValue(value);
    } catch (...) {
        // Dropped: the track plays on where it was.
        DroppedFailure("the seek");
    }
}
