// Launch and the lifecycle of the application: the saved state in and out, the first states of
// the controls, the progress ticker.

#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"

#include "core/DocumentsLayout.h"
#include "core/PasswordEncoding.h"
#include "core/ProgressTicker.h"
#include "core/ServerProfile.h"
#include "core/SettingsConversions.h"
#include "core/StateFiles.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Memory.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

bool AppDelegate::didFinishLaunchingWithOptions(const Ref<UIApplication>&, const Ref<Object>&)
{
    // Every step that goes through playback, nowPlayingScreen or queueScreen is skipped when that
    // pointer is empty, so launch still finishes without them.
    if (playback)
        playback->PrepareStartDelay();

    // No save runs yet, so what one killed midway left is garbage.
    RemoveLeftoverSaveFiles();

    // Trusted certificates are loaded before the validation callback is installed further down, so
    // the first secure connection is checked against the saved list.
    auto loadedCertificates = LoadTrustedCertificates(TrustedCertificatesFile);
    CertificateTrust::Shared().UpdateTrustedCertificates(
        [&](std::vector<TrustedCertificate>& list) { list = std::move(loadedCertificates); });

    auto loadedSettings = LoadSettingsProfiles(SettingsFile);
    // Only the first saved profile set is used; a failed load or an empty file falls back to
    // default settings, and MoveClearPasswordsToStore runs only when profiles were read.
    if (loadedSettings && !loadedSettings->empty()) {
        MoveClearPasswordsToStore(SettingsFile);
        settings = std::make_shared<AppSettings>(loadedSettings->front());
    } else {
        settings = std::make_shared<AppSettings>();
    }

    // Applied before any control is wired, so the model's account and bounds are in place before
    // the first handler can run.
    ApplySettings(*settings);

    WireControl(btnNowPlaying2(), UIControlEventTouchUpInside, &AppDelegate::ToggleSongInfoPanel);
    if (nowPlayingScreen)
        nowPlayingScreen->ApplyButtonImages();
    // Each launch step records its name with the number of wired events at that moment, so the
    // entries mark which handlers each step added.
    NoteLaunchStep("button images");
    WireItem(btnShuffle(), &AppDelegate::OnShuffleClicked);
    WireItem(btnRepeat(), &AppDelegate::OnRepeatClicked);
    WireControl(btnShuffle2(), UIControlEventTouchUpInside, &AppDelegate::OnShuffleClicked);
    WireControl(btnRepeat2(), UIControlEventTouchUpInside, &AppDelegate::OnRepeatClicked);
    WireControl(btnSkipNext(), UIControlEventTouchUpInside, &AppDelegate::OnSkipNextTouched);
    WireControl(
        btnSkipPrevious(), UIControlEventTouchUpInside, &AppDelegate::OnSkipPreviousTouched);
    WireControl(btnPause2(), UIControlEventTouchUpInside, &AppDelegate::OnPlayPauseClicked);
    // Each random-playlist field gets two handlers: the end of editing starts the request, and
    // every editing event calls OnRandomFieldEditing; the separate loops put all of the first kind
    // in wiredEvents before the second.
    for (const auto& field : { txtGenre(), txtFromYear(), txtToYear(), txtListSize() })
        WireControl(field, UIControlEventEditingDidEnd, &AppDelegate::StartRandomPlaylistRequest);
    for (const auto& field : { txtGenre(), txtFromYear(), txtToYear(), txtListSize() })
        WireControl(field, UIControlEventAllEditingEvents, &AppDelegate::OnRandomFieldEditing);
    WireControl(btnGetRandomPlaylist(), UIControlEventTouchUpInside,
        &AppDelegate::OnGetRandomPlaylistTouched);
    for (const auto& field : { txtSearchAlbum(), txtSearchArtist(), txtSearchSong() })
        WireControl(field, UIControlEventEditingDidEnd, &AppDelegate::StartSearchRequest);
    for (const auto& field : { txtSearchAlbum(), txtSearchArtist(), txtSearchSong() })
        WireControl(field, UIControlEventAllEditingEvents, &AppDelegate::OnSearchFieldEditing);
    WireItem(btnArtists(), &AppDelegate::OnArtistsClicked);
    WireItem(btnPlay(), &AppDelegate::OnPlayPauseClicked);
    WireItem(btnClearQueue(), &AppDelegate::ClearQueue);
    WireItem(btnStop(), &AppDelegate::OnStopClicked);
    WireItem(btnPlaylists(), &AppDelegate::OnPlaylistsClicked);
    WireItem(btnQueueAll(), &AppDelegate::QueueAllSearchResults);
    WireItem(btnSearch(), &AppDelegate::OnSearchClicked);
    WireItem(btnEdit(), &AppDelegate::OnEditClicked);
    WireItem(btnPlayAllSearchResult(), &AppDelegate::OnPlayAllSearchResultsClicked);
    WireControl(btnCancelNowPlayingActivity(), UIControlEventTouchUpInside,
        &AppDelegate::OnCancelActivityTouched);
    WireItem(btnSettings(), &AppDelegate::OnSettingsClicked);

    // Nothing plays yet, so there is nothing to start, shuffle, repeat or stop.
    btnCancelNowPlayingActivity()->setHidden(true);
    btnPlay()->setEnabled(false);
    btnShuffle()->setEnabled(false);
    btnRepeat()->setEnabled(false);
    btnStop()->setEnabled(false);
    for (const auto& label :
        { lblTrackTitle(), lblWatermark(), lblArtist(), lblAlbum(), lblTrackInfo(), lblTimeLeft() })
        label->setText(std::string());
    lblTimeLabel()->setHidden(true);
    lblBuffer()->setText(std::string());
    NoteLaunchStep("control states");

    // The queue and its controls start over the track information, which they uncover when a
    // track is shown.
    CGRect queueFrame = vwQueueAndControls()->frame();
    // Growing the height by the old top offset and then moving the origin to 0,0 keeps the bottom
    // edge fixed: a frame at y 200 with height 300 becomes y 0 with height 500, still ending at
    // 500.
    queueFrame.size.height += queueFrame.origin.y;
    queueFrame.origin = CGPointMake(0, 0);
    vwQueueAndControls()->setFrame(queueFrame);
    // The overlay only moves to the origin; its size stays as it was.
    CGRect overlayFrame = darkOverlayMain()->frame();
    overlayFrame.origin = CGPointMake(0, 0);
    darkOverlayMain()->setFrame(overlayFrame);

    // restoreQueue was just set by ApplySettings; a failed load leaves the queue untouched, and
    // the move happens under the queue's monitor because other threads lock the same list.
    if (restoreQueue) {
        if (auto restored = LoadQueue(QueueFile)) {
            std::lock_guard lock(model.queue->monitor);
            model.queue->items = std::move(*restored);
        }
    }
    NoteLaunchStep("queue restore");

    if (queueScreen)
        queueScreen->InstallQueueTable();

    if (playback)
        playback->SetUpAudioSession();
    NoteLaunchStep("audio session");
    if (playback)
        playback->AddVolumeViews();
    NoteLaunchStep("volume views");
    WireItem(btnShowPlaylist(), &AppDelegate::OnShowPlaylistClicked);
    // The callback is installed only after the trusted list was loaded at the start of launch.
    CertificateTrust::Shared().InstallCertificateValidation();
    NoteLaunchStep("connection settings");
    WireControl(sldSeek(), UIControlEventTouchUpInside, &AppDelegate::OnSeekSliderReleased);
    WireControl(btnFavorite2(), UIControlEventTouchUpInside, &AppDelegate::OnFavoriteTouched);
    WireItem(btnQueueAllRandom(), &AppDelegate::OnQueueAllRandomClicked);
    WireItem(btnPlayAllRandom(), &AppDelegate::OnPlayAllRandomClicked);
    WireControl(
        btnNowPlayingCover(), UIControlEventTouchUpInside, &AppDelegate::OnNowPlayingCoverTouched);
    WireControl(
        btnHideSongInfo(), UIControlEventTouchUpInside, &AppDelegate::OnHideSongInfoTouched);

    // The ticker keeps the controller alive: it runs until the process ends.
    auto ticker = BackgroundWorker::Create();
    // The worker holds a strong reference to the controller, unlike the event handlers, which hold
    // only weak ones.
    ticker->AddDoWork(
        [self = SharedAs<AppDelegate>()](BackgroundWorker& worker,
            BackgroundWorker::DoWorkEventArgs& args) { self->RunProgressTicker(worker, args); });
    ticker->RunWorkerAsync();

    // Below the status strip.
    ncMain()->view()->setFrame(UIScreen::mainScreen().applicationFrame());
    window()->addSubview(ncMain()->view().Shared());
    window()->makeKeyAndVisible();
    return true;
}

namespace {

// Runs the handler on the controller, if it is still there.
template <typename Sender>
auto EventCall(std::weak_ptr<AppDelegate> weakSelf, AppDelegate::EventHandler handler)
{
    // The handler holds the controller weakly, so a wired control never keeps it alive; once it is
    // gone, events are ignored.
    return [weakSelf = std::move(weakSelf), handler](const std::shared_ptr<Sender>& sender) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // A SenderHandler gets the sender wrapped as Ref<Object>; the other alternative,
        // PlainHandler, is called with no arguments.
        if (auto withSender = std::get_if<AppDelegate::SenderHandler>(&handler))
            ((*self).*(*withSender))(Ref<Object>(sender));
        else
            ((*self).*std::get<AppDelegate::PlainHandler>(handler))();
    };
}

} // namespace

// Adds the handler to the control for the given event mask and records control, mask and handler
// in wiredEvents, whose size NoteLaunchStep takes.
void AppDelegate::WireControl(const Ref<UIControl>& control, unsigned events, EventHandler handler)
{
    control->AddHandler(
        events, EventCall<UIControl>(std::weak_ptr(SharedAs<AppDelegate>()), handler));
    wiredEvents.push_back({ Ref<Object>(control.Shared()), events, handler });
}

// Bar button items take one kind of event, so the record uses ItemClicked in place of an event
// mask.
void AppDelegate::WireItem(const Ref<UIBarButtonItem>& item, EventHandler handler)
{
    item->AddHandler(EventCall<UIBarButtonItem>(std::weak_ptr(SharedAs<AppDelegate>()), handler));
    wiredEvents.push_back({ Ref<Object>(item.Shared()), ItemClicked, handler });
}

void AppDelegate::NoteLaunchStep(std::string name)
{
    launchSteps.emplace_back(std::move(name), wiredEvents.size());
}

void AppDelegate::RunProgressTicker(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs&)
{
    AutoreleasePool pool;
    // Each tick posts a progress update only while playState is not Stopped and a now-playing
    // screen exists; playState is atomic, so reading it from the ticker thread needs no lock.
    RunTickerLoop(
        ClockTickerTiming(),
        [this] {
            if (model.playState != PlayState::Stopped && nowPlayingScreen)
                nowPlayingScreen->PostProgressUpdate();
        },
        [] { return true; });
}

// Playback stops before the queue is saved, and each step has its own catch, so a failing stop
// still leaves the save to run.
void AppDelegate::applicationWillTerminate(const Ref<UIApplication>&)
{
    try {
        StopPlayback(false);
    } catch (...) {
        // The queue is saved whatever the players do.
        DroppedFailure("the exit's stop of the players");
    }
    try {
        // With restoring turned off the file is deleted, so the next launch finds no queue to
        // restore.
        if (restoreQueue) {
            // Written beside the old file and renamed over it, so a failed save keeps the old
            // queue.
            std::lock_guard lock(model.queue->monitor);
            // The monitor is held for the whole save, so no other thread changes the entries while
            // they are written.
            SaveQueue(model.queue->items, QueueFile);
        } else {
            DeleteStateFile(QueueFile);
        }
    } catch (...) {
        // Termination goes on whatever the queue file does.
        DroppedFailure("the exit's save of the queue");
    }
}

void AppDelegate::applicationDidBecomeActive(const Ref<UIApplication>&)
{
    try {
        AutoreleasePool pool;
        // The queue table is refreshed and cover art reloaded on each activation; any exception is
        // logged through DroppedFailure and goes no further.
        RefreshQueueTable(false);
        if (nowPlayingScreen)
            nowPlayingScreen->ReloadCoverArt();
    } catch (...) {
        // Activation must never fail the run loop.
        DroppedFailure("the activation's steps");
    }
}

void AppDelegate::applicationDidReceiveMemoryWarning(const Ref<UIApplication>&)
{
    ReleaseUnusedMemory();
}

void AppDelegate::ApplySettings(const AppSettings& applied)
{
    // The account comes from the selected profile, and the queue length and cache limit go through
    // their converters; restoreQueue is read at launch and at termination.
    model.SetAccount(AccountOfProfile(SelectedProfile(applied)));
    model.maxQueueLength = QueueLengthFromSetting(applied.maxQueueLength);
    restoreQueue = applied.restoreQueue;
    model.cacheLimitGb = CacheLimitGbFromSetting(applied.cacheLimitGb);
    model.markCachedTracks = applied.markCachedTracks;
    if (playback)
        playback->SetPauseOnRouteChange(applied.pauseOnRouteChange);
}
