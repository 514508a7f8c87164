#pragma once

#include "core/AppModel.h"
#include "core/AppSettings.h"
#include "core/BrowseListsEntry.h"
#include "core/NavItem.h"
#include "core/NavItemList.h"
#include "core/NowPlayingEntry.h"
#include "core/PlaybackDisplay.h"
#include "core/PlaybackEntry.h"
#include "core/QueueScreenEntry.h"
#include "core/SettingsEntry.h"
#include "core/SongQueryEntry.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIApplication.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The interface classes are used here only through references, so a change to one of their
// headers rebuilds only the files that include it.
namespace platform {
class UIActivityIndicatorView;
class UIAlertView;
class UIBarButtonItem;
class UIButton;
class UIControl;
class UIImage;
class UIImageView;
class UILabel;
class UINavigationBar;
class UINavigationController;
class UINavigationItem;
class UIScrollView;
class UISlider;
class UITableView;
class UITextField;
class UIToolbar;
class UIView;
class UIViewController;
class UIWindow;
} // namespace platform

class StreamingPlayback;
struct StartRequest;
class GeneralAlertDelegate;

// The outlets the main interface file connects, in their order of declaration: (declared class,
// name). The class registers them in this order; the header gives each a read accessor.
#define CALYXO_APP_DELEGATE_OUTLETS(X)                                                             \
    X(UIWindow, window)                                                                            \
    X(UIViewController, vcNowPlaying)                                                              \
    X(UINavigationController, ncMain)                                                              \
    X(UITableView, tblQueue)                                                                       \
    X(UIImageView, imgNowPlayingCover)                                                             \
    X(UIBarButtonItem, btnPlay)                                                                    \
    X(UIBarButtonItem, btnArtists)                                                                 \
    X(UIBarButtonItem, btnPlaylists)                                                               \
    X(UILabel, lblTimeLeft)                                                                        \
    X(UILabel, lblTrackTitle)                                                                      \
    X(UILabel, lblAlbum)                                                                           \
    X(UILabel, lblArtist)                                                                          \
    X(UILabel, lblTrackInfo)                                                                       \
    X(UIBarButtonItem, btnStop)                                                                    \
    X(UIBarButtonItem, btnSearch)                                                                  \
    X(UIViewController, vcSearch)                                                                  \
    X(UITableView, tblSearchResult)                                                                \
    X(UIBarButtonItem, btnQueueAll)                                                                \
    X(UIBarButtonItem, btnEdit)                                                                    \
    X(UIBarButtonItem, btnClearQueue)                                                              \
    X(UIToolbar, tbPlaybackControl)                                                                \
    X(UIActivityIndicatorView, waitIconMain)                                                       \
    X(UILabel, lblTimeLabel)                                                                       \
    X(UIView, vwQueueAndControls)                                                                  \
    X(UINavigationItem, navheaderNowPlaying)                                                       \
    X(UIToolbar, toolbarQueue)                                                                     \
    X(UILabel, darkOverlayMain)                                                                    \
    X(UILabel, lblWatermark)                                                                       \
    X(UIActivityIndicatorView, waitSearch)                                                         \
    X(UIBarButtonItem, btnPlayAllSearchResult)                                                     \
    X(UIButton, btnCancelNowPlayingActivity)                                                       \
    X(UIImageView, imgWatermark)                                                                   \
    X(UIScrollView, scrollviewTitleTrack)                                                          \
    X(UIBarButtonItem, btnSettings)                                                                \
    X(UIButton, btnNowPlayingCover)                                                                \
    X(UIBarButtonItem, btnRepeat)                                                                  \
    X(UIBarButtonItem, btnShuffle)                                                                 \
    X(UILabel, lblNowPlayingOverlay)                                                               \
    X(UIBarButtonItem, btnShowPlaylist)                                                            \
    X(UIImageView, imgNowPlaying2)                                                                 \
    X(UIButton, btnSkipNext)                                                                       \
    X(UIButton, btnSkipPrevious)                                                                   \
    X(UIButton, btnPause2)                                                                         \
    X(UIViewController, vcNowPlaying2)                                                             \
    X(UIImageView, imgNowPlaying2Reflection)                                                       \
    X(UIView, vwSeek)                                                                              \
    X(UIButton, btnRepeat2)                                                                        \
    X(UIButton, btnShuffle2)                                                                       \
    X(UILabel, lblRemainingTime2)                                                                  \
    X(UILabel, lblSongTime2)                                                                       \
    X(UISlider, sldSeek)                                                                           \
    X(UIButton, btnNowPlaying2)                                                                    \
    X(UILabel, lblAlbum2)                                                                          \
    X(UILabel, lblArtist2)                                                                         \
    X(UILabel, lblBitrate2)                                                                        \
    X(UILabel, lblGenre2)                                                                          \
    X(UILabel, lblYear2)                                                                           \
    X(UITextField, txtSearchAlbum)                                                                 \
    X(UITextField, txtSearchArtist)                                                                \
    X(UITextField, txtSearchSong)                                                                  \
    X(UILabel, lblTitle2)                                                                          \
    X(UIScrollView, svAlbum2)                                                                      \
    X(UIScrollView, svArtist2)                                                                     \
    X(UIScrollView, svGenre2)                                                                      \
    X(UIScrollView, svTitle2)                                                                      \
    X(UILabel, lblTotalTime2)                                                                      \
    X(UIView, vwTrackInfo)                                                                         \
    X(UIImageView, imgFavorite2)                                                                   \
    X(UIButton, btnFavorite2)                                                                      \
    X(UILabel, lblTrack2)                                                                          \
    X(UINavigationBar, navBarNowPlaying2)                                                          \
    X(UINavigationItem, navItemNowPlaying2)                                                        \
    X(UITableView, tblRandomPlaylist)                                                              \
    X(UITextField, txtFromYear)                                                                    \
    X(UITextField, txtGenre)                                                                       \
    X(UITextField, txtListSize)                                                                    \
    X(UITextField, txtToYear)                                                                      \
    X(UIActivityIndicatorView, waitRandomPlaylist)                                                 \
    X(UIViewController, vcRandomPlaylist)                                                          \
    X(UIButton, btnGetRandomPlaylist)                                                              \
    X(UIBarButtonItem, btnPlayAllRandom)                                                           \
    X(UIBarButtonItem, btnQueueAllRandom)                                                          \
    X(UIButton, btnHideSongInfo)                                                                   \
    X(UILabel, lblBuffer)                                                                          \
    X(UILabel, lblNextBuffer)                                                                      \
    X(UIView, vwInfo2)                                                                             \
    X(UIImageView, imgReflectionEffect)

// The application delegate. The main interface file creates it and connects its outlets; launch
// loads the saved state into it. It owns the shared model (model, what every subject may touch)
// and one controller per subject (playback, the queue screen, the now-playing screens, the
// song-query screens, the browse lists, settings), made by the composition root and reached
// through core's interfaces; its own methods are the outlets, launch and exit, and the entry
// points the controls are wired to and the other subjects call, each handing over to its
// controller. The blocks below follow the layers and name each controller's header.
//
// Threads: everything here belongs to the main thread unless its comment says otherwise.
class AppDelegate : public platform::UIApplicationDelegate {
    CALYXO_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // Makes the subject controllers of a new controller. Set once by the composition root
    // (src/app), which alone knows their classes, before an interface file creates the
    // controller; a controller made without it has none.
    static inline void (*makeControllers)(AppDelegate& app) = nullptr;

    // What the subjects share: the queue and its position, the account, the cache bounds, the
    // player slots and the play state. Each controller keeps a reference to it; each field says
    // which thread owns it or what guards it.
    AppModel model;

    // ==== Core: outlets, launch, settings ====

    // ---- Outlets (AppDelegate.cpp) ----
    // Each read goes to the instance variable again: nothing when unconnected, an invalid-cast
    // failure when the connected object is not of the declared class (or a subclass). Any thread.
#define CALYXO_DECLARE_OUTLET(Class, name) platform::Ref<platform::Class> name() const;
    CALYXO_APP_DELEGATE_OUTLETS(CALYXO_DECLARE_OUTLET)
#undef CALYXO_DECLARE_OUTLET

    // ---- Lifecycle and launch (AppDelegateLaunch.cpp), main thread ----
    void applicationWillTerminate(
        const platform::Ref<platform::UIApplication>& application) override;
    void applicationDidReceiveMemoryWarning(
        const platform::Ref<platform::UIApplication>& application) override;
    void applicationDidBecomeActive(
        const platform::Ref<platform::UIApplication>& application) override;
    // Loads the saved state, wires the controls, sets their first states, starts the progress
    // ticker and shows the queue screen. Catches nothing: a failure ends the launch.
    bool didFinishLaunchingWithOptions(const platform::Ref<platform::UIApplication>& application,
        const platform::Ref<platform::Object>& options) override;

    // The progress ticker's work: a step about once a second for the life of the process, each
    // sleep shortened by the time the last step took. Its worker thread.
    void RunProgressTicker(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);

    // The controller method a control event runs, on the main thread: with the control (button,
    // text field, slider or bar button item) that raised it as sender, or without it.
    using SenderHandler = void (AppDelegate::*)(const platform::Ref<platform::Object>& sender);
    using PlainHandler = void (AppDelegate::*)();
    using EventHandler = std::variant<SenderHandler, PlainHandler>;
    // The event of a bar button item, which has only its click and no mask.
    static constexpr unsigned ItemClicked = 0;
    struct WiredEvent {
        platform::Ref<platform::Object> control;
        unsigned events; // the control's platform mask, or ItemClicked
        EventHandler handler;
    };
    // Adds the handler to the control's events (platform masks: touch-up-inside 0x40,
    // editing-did-end 0x40000, all editing events 0xF0000) or to the item's clicks, in the order
    // of the calls, and notes it in wiredEvents. The handler holds the controller weakly: once it
    // is gone the event does nothing. A control or item that is nothing is a used-nothing
    // failure.
    void WireControl(
        const platform::Ref<platform::UIControl>& control, unsigned events, EventHandler handler);
    void WireItem(const platform::Ref<platform::UIBarButtonItem>& item, EventHandler handler);
    // Every event wired, in wiring order, and launch's other steps by name, each with the
    // number of events wired before it: what launch did, in its order.
    std::vector<WiredEvent> wiredEvents;
    std::vector<std::pair<std::string, std::size_t>> launchSteps;
    void NoteLaunchStep(std::string name);

    // ---- Settings, account and the play queue ----
    // The settings record in use.
    std::shared_ptr<AppSettings> settings;
    // Hands a settings record's values to the controller: the selected profile as the account,
    // the queue bound, the queue restore, the cache bound (whole units, the fraction dropped),
    // the cached marks and the pause on a route change. Launch and the settings form's close.
    // Main thread.
    void ApplySettings(const AppSettings& applied);
    // Restore the queue at launch and save it at exit.
    bool restoreQueue = true;

    // ==== Playback (playback/PlaybackController.h) ====
    // What playback shows on the screens; made before playback, which holds it.
    std::unique_ptr<PlaybackDisplay> playbackDisplay;
    // The playback controller; nothing when the composition root made none.
    std::unique_ptr<PlaybackEntry> playback;
    // The entry points launch wires the transport controls to and the other subjects call; each
    // hands over to playback and does nothing without it (GetNextIndex then gives -1,
    // MakeCacheRoom false).
    void OnPlayPauseClicked(const platform::Ref<platform::Object>& sender);
    void OnStopClicked(const platform::Ref<platform::Object>& sender);
    void OnSkipNextTouched(const platform::Ref<platform::Object>& sender);
    void OnSkipPreviousTouched(const platform::Ref<platform::Object>& sender);
    void OnSeekSliderReleased(const platform::Ref<platform::Object>& sender);
    void OnRepeatClicked(const platform::Ref<platform::Object>& sender);
    void OnShuffleClicked(const platform::Ref<platform::Object>& sender);
    void StartTrack(const StartRequest& request);
    void PlayOrPause(std::int32_t index);
    void StopPlayback(bool stayOnScreen, const std::shared_ptr<StreamingPlayback>& ended = nullptr);
    void PlayPrebufferedTrack(std::int32_t index);
    std::int32_t GetNextIndex();
    bool MakeCacheRoom(std::int64_t bytesNeeded);

    // ==== Screens ====

    // ---- Alerts (screens/AppAlerts.h) ----
    // The delegates of the last alerts of their kind, kept for the code that shows and answers
    // them.
    std::shared_ptr<GeneralAlertDelegate> generalAlertDelegate;
    std::shared_ptr<GeneralAlertDelegate> certificateAlertDelegate;

    // ---- Queue screen (screens/QueueScreen.h) ----
    // The queue screen's controller; nothing when the composition root made none.
    std::unique_ptr<QueueScreenEntry> queueScreen;
    // The entry points launch wires the buttons to and the other subjects call; each hands over
    // to queueScreen and does nothing without it.
    void ClearQueue(const platform::Ref<platform::Object>& sender);
    void ClearQueueWithoutConfirmation();
    void EmptyQueueTable();
    void OnEditClicked();
    void OnShowPlaylistClicked();
    void RefreshQueueTable(bool animated);

    // ---- Now-playing screens and the cover (screens/NowPlayingScreen.h) ----
    // The now-playing screens' controller; nothing when the composition root made none.
    std::unique_ptr<NowPlayingEntry> nowPlayingScreen;
    // The entry points launch wires the controls to, and the did-stop selectors of the screens'
    // animations, whose delegate is this object; each hands over to nowPlayingScreen and does
    // nothing without it.
    void OnNowPlayingCoverTouched(const platform::Ref<platform::Object>& sender);
    void ToggleSongInfoPanel(const platform::Ref<platform::Object>& sender);
    void OnHideSongInfoTouched(const platform::Ref<platform::Object>& sender);
    void OnFavoriteTouched(const platform::Ref<platform::Object>& sender);
    void ShowHideInfo2Complete(const std::any& animationId, const std::any& context);
    void ShowTrackInfoAnimationStopped(const std::any& animationId, const std::any& finished);

    // ---- Search and random-list screens (screens/SongQueryScreen.h), main thread ----
    // The two song-query screens; nothing when the composition root made none.
    std::unique_ptr<SongQueryEntry> searchScreen;
    std::unique_ptr<SongQueryEntry> randomListScreen;
    // The entry points launch wires the controls to; each hands over to its screen and does
    // nothing without one. A field's editing ends: StartSearchRequest,
    // StartRandomPlaylistRequest. Every edit of a field does nothing: a request starts only when
    // editing ends.
    void OnSearchClicked(const platform::Ref<platform::Object>& sender);
    void StartSearchRequest(const platform::Ref<platform::Object>& sender);
    void OnSearchFieldEditing(const platform::Ref<platform::Object>& sender);
    void QueueAllSearchResults(const platform::Ref<platform::Object>& sender);
    void OnPlayAllSearchResultsClicked(const platform::Ref<platform::Object>& sender);
    void StartRandomPlaylistRequest(const platform::Ref<platform::Object>& sender);
    void OnRandomFieldEditing(const platform::Ref<platform::Object>& sender);
    void OnGetRandomPlaylistTouched(const platform::Ref<platform::Object>& sender);
    void OnPlayAllRandomClicked(const platform::Ref<platform::Object>& sender);
    void OnQueueAllRandomClicked(const platform::Ref<platform::Object>& sender);

    // ---- Browse lists (screens/BrowseLists.h), main thread ----
    // The index and the server's playlists; nothing when the composition root made none.
    std::unique_ptr<BrowseListsEntry> browseLists;
    // The entry points launch wires the buttons to; each hands over to browseLists and does
    // nothing without it.
    void OnArtistsClicked();
    void OnPlaylistsClicked();
    void OnCancelActivityTouched();

    // ==== Forms ====

    // ---- Settings screen (forms/SettingsController.h), main thread ----
    // The controller of the settings screen; nothing when the composition root made none.
    std::unique_ptr<SettingsEntry> settingsScreen;
    // The entry points the controls and the other subjects call; each hands over to
    // settingsScreen (see forms/SettingsController.h) and does nothing without one.
    void OnSettingsClicked(const platform::Ref<platform::Object>& sender);
    void OnSettingsClosed(const platform::Ref<platform::Object>& sender);
    void ClearCaches();
};
