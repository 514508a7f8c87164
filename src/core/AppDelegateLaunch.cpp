// Launch and the lifecycle of the application: the saved state in and out, the first states of
// the controls, the progress ticker.

#include "core/AppDelegate.h"

#include "core/DocumentsLayout.h"
#include "core/PasswordEncoding.h"
#include "core/ProgressTicker.h"
#include "core/ServerProfile.h"
#include "core/SettingsConversions.h"
#include "core/StateFiles.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Memory.h"
#include "platform/ui/UIScreen.h"
#include "screens/NowPlayingTableDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"

#include <filesystem>

using namespace platform;

bool AppDelegate::didFinishLaunchingWithOptions(const Ref<UIApplication>&, const Ref<Object>&)
{
    // The delay after a skip fires once per restart.
    startDelayTimer.SetAutoReset(false);
    startDelayTimer.AddElapsed([weakSelf = std::weak_ptr(SharedAs<AppDelegate>())] {
        if (auto self = weakSelf.lock())
            self->OnStartDelayElapsed();
    });
    startDelayTimer.Stop();

    auto loadedCertificates = LoadTrustedCertificates(TrustedCertificatesFile);
    UpdateTrustedCertificates(
        [&](std::vector<TrustedCertificate>& list) { list = std::move(loadedCertificates); });

    auto loadedSettings = LoadSettingsProfiles(SettingsFile);
    if (loadedSettings && !loadedSettings->empty()) {
        MoveClearPasswordsToStore(SettingsFile);
        settings = std::make_shared<AppSettings>(loadedSettings->front());
    } else {
        settings = std::make_shared<AppSettings>();
    }

    ServerProfile profile = SelectedProfile(*settings);
    maxQueueLength = QueueLengthFromSetting(settings->maxQueueLength);
    restoreQueue = settings->restoreQueue;
    cacheLimitGb = CacheLimitGbFromSetting(settings->cacheLimitGb);
    markCachedTracks = settings->markCachedTracks;
    pauseOnRouteChange = settings->pauseOnRouteChange;
    SetAccount(AccountOfProfile(profile));

    WireControl(btnNowPlaying2(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.ToggleSongInfoPanel(sender); });
    ApplyButtonImages();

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

    // The queue and its controls start over the track information, which they uncover when a
    // track is shown.
    CGRect queueFrame = vwQueueAndControls()->frame();
    queueFrame.size.height += queueFrame.origin.y;
    queueFrame.origin = CGPointMake(0, 0);
    vwQueueAndControls()->setFrame(queueFrame);
    CGRect overlayFrame = darkOverlayMain()->frame();
    overlayFrame.origin = CGPointMake(0, 0);
    darkOverlayMain()->setFrame(overlayFrame);

    if (restoreQueue) {
        if (auto restored = LoadQueue(QueueFile)) {
            std::lock_guard lock(queue->monitor);
            queue->items = std::move(*restored);
        }
    }

    tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(*this));
    tblQueue()->reloadData();
    tblQueue()->setDelegate(std::make_shared<NowPlayingTableDelegate>(*this));

    WireItem(btnShuffle(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnShuffleClicked(sender); });
    WireItem(btnRepeat(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnRepeatClicked(sender); });
    WireControl(btnShuffle2(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnShuffleClicked(sender); });
    WireControl(btnRepeat2(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnRepeatClicked(sender); });
    WireControl(btnSkipNext(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnSkipNextTouched(sender); });
    WireControl(btnSkipPrevious(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnSkipPreviousTouched(sender); });
    WireControl(btnPause2(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnPlayPauseClicked(sender); });
    for (const auto& field : { txtGenre(), txtFromYear(), txtToYear(), txtListSize() })
        WireControl(
            field, UIControlEventEditingDidEnd, [](AppDelegate& app, const Ref<Object>& sender) {
                app.StartRandomPlaylistRequest(sender);
            });
    for (const auto& field : { txtGenre(), txtFromYear(), txtToYear(), txtListSize() })
        WireControl(field, UIControlEventAllEditingEvents,
            [](AppDelegate& app, const Ref<Object>& sender) { app.OnRandomFieldEditing(sender); });
    WireControl(btnGetRandomPlaylist(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) {
            app.OnGetRandomPlaylistTouched(sender);
        });
    for (const auto& field : { txtSearchAlbum(), txtSearchArtist(), txtSearchSong() })
        WireControl(field, UIControlEventEditingDidEnd,
            [](AppDelegate& app, const Ref<Object>& sender) { app.StartSearchRequest(sender); });
    for (const auto& field : { txtSearchAlbum(), txtSearchArtist(), txtSearchSong() })
        WireControl(field, UIControlEventAllEditingEvents,
            [](AppDelegate& app, const Ref<Object>& sender) { app.OnSearchFieldEditing(sender); });
    WireIndexButton();
    WireItem(btnPlay(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnPlayPauseClicked(sender); });
    WireItem(btnClearQueue(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.ClearQueue(sender); });
    WireItem(
        btnStop(), [](AppDelegate& app, const Ref<Object>& sender) { app.OnStopClicked(sender); });
    WireItem(btnPlaylists(), [](AppDelegate& app, const Ref<Object>&) { app.OnPlaylistsClicked(); });
    WireItem(btnQueueAll(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.QueueAllSearchResults(sender); });
    WireItem(btnSearch(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnSearchClicked(sender); });
    WireItem(btnEdit(), [](AppDelegate& app, const Ref<Object>&) { app.OnEditClicked(); });
    WireItem(btnPlayAllSearchResult(), [](AppDelegate& app, const Ref<Object>& sender) {
        app.OnPlayAllSearchResultsClicked(sender);
    });
    WireControl(btnCancelNowPlayingActivity(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>&) { app.OnCancelActivityTouched(); });
    WireItem(btnSettings(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnSettingsClicked(sender); });
    SetUpAudioSession();
    AddVolumeViews();
    WireItem(btnShowPlaylist(),
        [](AppDelegate& app, const Ref<Object>&) { app.OnShowPlaylistClicked(); });
    InstallCertificateValidation();
    WireControl(sldSeek(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnSeekSliderReleased(sender); });
    WireControl(btnFavorite2(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnFavoriteTouched(sender); });
    WireItem(btnQueueAllRandom(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnQueueAllRandomClicked(sender); });
    WireItem(btnPlayAllRandom(),
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnPlayAllRandomClicked(sender); });
    WireControl(btnNowPlayingCover(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnNowPlayingCoverTouched(sender); });
    WireControl(btnHideSongInfo(), UIControlEventTouchUpInside,
        [](AppDelegate& app, const Ref<Object>& sender) { app.OnHideSongInfoTouched(sender); });

    // The ticker keeps the controller alive: it runs until the process ends.
    auto ticker = BackgroundWorker::Create();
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

void AppDelegate::WireControl(const Ref<UIControl>& control, unsigned events, ControlAction action)
{
    control->AddHandler(events,
        [weakSelf = std::weak_ptr(SharedAs<AppDelegate>()), action = std::move(action)](
            const std::shared_ptr<UIControl>& sender) {
            if (auto self = weakSelf.lock())
                action(*self, Ref<Object>(sender));
        });
}

void AppDelegate::WireItem(const Ref<UIBarButtonItem>& item, ControlAction action)
{
    item->AddHandler(
        [weakSelf = std::weak_ptr(SharedAs<AppDelegate>()), action = std::move(action)](
            const std::shared_ptr<UIBarButtonItem>& sender) {
            if (auto self = weakSelf.lock())
                action(*self, Ref<Object>(sender));
        });
}

void AppDelegate::RunProgressTicker(BackgroundWorker&, BackgroundWorker::DoWorkEventArgs&)
{
    AutoreleasePool pool;
    RunTickerLoop(
        ClockTickerTiming(),
        [this] {
            if (playState != 0)
                PostProgressUpdate();
        },
        [] { return true; });
}

void AppDelegate::applicationWillTerminate(const Ref<UIApplication>&)
{
    try {
        StopPlayback(false);
    } catch (...) {
        // The queue is saved whatever the players do.
    }
    try {
        auto path = DocumentPath(QueueFile);
        if (restoreQueue) {
            // Written beside the old file and renamed over it, so a failed save keeps the old
            // queue.
            std::lock_guard lock(queue->monitor);
            SaveQueue(queue->items, QueueFile);
        } else if (path) {
            std::filesystem::remove(*path);
        }
    } catch (...) {
        // Termination goes on whatever the queue file does.
    }
}

void AppDelegate::applicationDidBecomeActive(const Ref<UIApplication>&)
{
    try {
        AutoreleasePool pool;
        RefreshQueueTable(false);
        ReloadCoverArt();
    } catch (...) {
        // Activation must never fail the run loop.
    }
}

void AppDelegate::applicationDidReceiveMemoryWarning(const Ref<UIApplication>&)
{
    ReleaseUnusedMemory();
}
