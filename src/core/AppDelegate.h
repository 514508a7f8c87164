#pragma once

#include "core/AppModel.h"
#include "core/AppSettings.h"
#include "core/BrowseListsEntry.h"
#include "core/NavItem.h"
#include "core/NavItemList.h"
#include "core/PlaybackDisplay.h"
#include "core/PlaybackEntry.h"
#include "core/ReplyContext.h"
#include "core/RequestConstant.h"
#include "core/SettingsEntry.h"
#include "core/SongQueryEntry.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/net/HttpConnectionManager.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/UIApplication.h"

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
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
struct FetchedCover;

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

// The cover id the controller starts with. Real cover ids arrive in XML, which cannot carry this
// control character, so the first cover to be shown always differs from it.
inline constexpr std::string_view NoCoverShownId = "\x01no cover shown";

// The application delegate. The main interface file creates it and connects its outlets; launch
// loads the saved state into it. It is the shared model (AppModel, what every subject may touch)
// and holds the subject controllers that have their own class (settings, the song-query screens,
// the browse lists), made by the composition root; the methods of the other subjects still live
// in one file per subject, in the folder of its layer (playback, screens), and the declarations
// below follow that order, a block per subject, and name the file.
//
// Threads: everything here belongs to the main thread unless its comment says otherwise.
class AppDelegate : public platform::UIApplicationDelegate, public AppModel {
    CALYXO_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // Makes the subject controllers of a new controller. Set once by the composition root
    // (src/app), which alone knows their classes, before an interface file creates the
    // controller; a controller made without it has none.
    static inline void (*makeControllers)(AppDelegate& app) = nullptr;

    // ==== Core: outlets, launch, settings, requests, trust ====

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

    // ---- Server requests ----
    // The constant second value of every request; never changes.
    const std::string requestConstant { RequestConstant };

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

    // ---- Alerts (src/screens/AppDelegateAlerts.cpp) ----
    // The delegates of the last alerts of their kind, kept for the code that shows and answers
    // them.
    std::shared_ptr<GeneralAlertDelegate> generalAlertDelegate;
    std::shared_ptr<GeneralAlertDelegate> certificateAlertDelegate;
    // Asks the user whether to trust the certificate refused for the server's host, on the main
    // thread, and waits until the question is shown (not answered). When no certificate was
    // refused for that host the question offers nothing to accept. Fails (Format) when
    // serverAddress is no absolute address, before anything is shown. Any thread but one holding
    // a monitor.
    void ShowCertificateAlert(const std::string& serverAddress);
    // A track could not be fetched: the server's own error text when it sent one in place of
    // the track, else that the server did not answer. Nothing while the last such alert is still
    // up, so a new play request never stacks a second one. Main thread.
    void ShowFetchFailedAlert(const std::string& serverError);
    // A reply the server refused: its message, with the server's text made safe to show. Main
    // thread.
    void ShowServerErrorAlert(const std::string& message);

    // ---- Queue screen (src/screens/AppDelegateQueue.cpp) ----
    std::shared_ptr<GeneralAlertDelegate> clearQueueAlertDelegate;

    // The queue table's first data source and delegate. At launch.
    void InstallQueueTable();
    // The shuffled queue from its first row, and the track number of the shown entry. Main
    // thread.
    void ShowShuffledQueue(std::int32_t shownIndex, std::size_t count);
    // Gives the queue table a new data source, reloads it and scrolls the current entry to the
    // middle. Failures are dropped. Any thread holding no monitor: the work runs on the main
    // thread, which the caller waits for.
    void RefreshQueueTable(bool animated);
    // Reloads the rows on screen whose playing mark no longer matches the player, and scrolls to
    // the last of them. Any thread holding no monitor, as above.
    void ReloadQueueRows(bool animated);
    // With a sender (the clear button): asks first. Without one: empties the queue at once. An
    // empty queue does nothing. Any thread holding no monitor, as above.
    void ClearQueue(const platform::Ref<platform::Object>& sender);
    void ClearQueueWithoutConfirmation();
    // The queue empties and the table shows it. Main thread.
    void EmptyQueueTable();
    // The edit button: switches the queue table's edit mode and the buttons that must not act
    // meanwhile. Main thread.
    void OnEditClicked();
    // Shows or hides the stars and favourite buttons of the queue rows on screen. Main thread.
    void SetQueueCellsEditMode(bool show);
    // Back from the second now-playing screen. Main thread.
    void OnShowPlaylistClicked();

    // ---- Cover art (src/screens/AppDelegateCover.cpp) ----
    // Cover id of the cover image now on screen; the cover loader skips an equal id. Main thread
    // only: the loads compare it and set it there when their image arrives.
    std::string ShownCoverId() const;
    void SetShownCoverId(std::string coverId);
    // Shows the current entry's cover on the now-playing views unless it is already shown. The
    // image is fetched on a pool thread, one request per cover id at a time; the views change on
    // the main thread when it arrives, and only if the current entry still has that cover and it
    // was not shown meanwhile. Until then they show the default cover, unless the cover is at
    // hand in the cache. Returns without waiting for the download; any thread holding no
    // monitor.
    void LoadCoverArt();
    // The image of a cover id through the cover cache of the documents folder, which keeps covers
    // while the audio cache bound is at least its reserve (the audio cache is asked for that room
    // on every such call). NoCoverImage (useDefault) or nothing when there is none. Blocks for
    // the download, so never on the main thread; any thread holding no monitor.
    platform::Ref<platform::UIImage> FetchCoverImage(
        std::string_view coverId, bool useDefault = false);
    // Fetches the cover on a pool thread with the account and cache bound of now, scales it there
    // to a square of each side, then runs arrived with it on the main thread: with an empty cover
    // (no image, no squares) when the fetch itself failed. Main thread; returns at once.
    void LoadCoverAside(std::string coverId, bool useDefault, std::vector<platform::CGFloat> sides,
        std::function<void(const FetchedCover&)> arrived);
    // Cover fetches started by LoadCoverAside whose arrival has not run yet. Main thread.
    int CoverFetchesInFlight() const { return coverFetchesInFlight; }
    // Shows the cover of queue[currentIndex] again, without animation and even when it is already
    // shown (the application became active). Fetched like LoadCoverArt's, and shown only if that
    // queue entry is still the current one when it arrives. Failures are dropped. Main thread.
    void ReloadCoverArt();

    // ---- Now-playing screens (src/screens/AppDelegateNowPlaying.cpp) ----
    // Gives the toolbar and screen buttons, the idle cover, the watermark and the reflection's
    // fade their bundle images. A failure is dropped and leaves the rest as they were. At launch.
    void ApplyButtonImages();
    // The small cover of the queue screen: presents the second screen with its panel hidden,
    // unless nothing is current. Failures are dropped. Main thread.
    void OnNowPlayingCoverTouched(const platform::Ref<platform::Object>& sender);
    // Slides the second screen's information panel in or out. Failures are dropped. Main thread.
    void ToggleSongInfoPanel(const platform::Ref<platform::Object>& sender);
    void OnHideSongInfoTouched(const platform::Ref<platform::Object>& sender);
    // The did-stop of the panel animation: the header follows the panel. Main thread.
    void ShowHideInfo2Complete(const std::any& animationId, const std::any& context);
    // The second screen's navigation-bar header: three lines of the current entry while the
    // panel is hidden, the caption alone while it is shown. Failures are dropped. Main thread.
    void BuildInfoHeader();
    // Refreshes both screens for the current entry, unless there is no player. Failures are
    // dropped. Any thread holding no monitor: the work runs on the main thread, which the caller
    // waits for.
    // With `startedPlayer`, shows nothing once that player was let go (a stop during its start).
    void PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer = nullptr);
    // Unless stayOnScreen: empties the track labels, shows the idle covers, slides the queue view
    // back over the track information and forgets the shown cover. Main thread.
    void ResetStopDisplay(bool stayOnScreen);
    // Both screens show currentItem and its player's start position; the first track after an
    // idle time uncovers the queue screen's track information. Fails (UsedNothing) without a
    // current entry or player. Main thread.
    void UpdateNowPlayingInfo();
    // The did-stop of the reveal: the queue view gives back the height it moved down by and
    // scrolls to the current row. Main thread.
    void ShowTrackInfoAnimationStopped(const std::any& animationId, const std::any& finished);
    void ScrollQueueToCurrent();
    // A tick of the display: the shown position advances a second while the player plays, and
    // the times, the seek slider and the buffer labels follow. Main thread.
    void UpdateProgressDisplay();
    // Posts UpdateProgressDisplay and waits; a failure is dropped. The progress ticker's thread.
    void PostProgressUpdate();
    // Makes the current queue entry a favourite, or no longer one. Failures are dropped. Main
    // thread.
    void OnFavoriteTouched(const platform::Ref<platform::Object>& sender);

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

private:
    std::weak_ptr<platform::UIAlertView> fetchFailedAlert; // main thread; the last one shown
    std::string shownCoverId { NoCoverShownId }; // main thread
    std::set<std::string> coversLoading; // main thread: the now-playing cover ids asked for
    int coverFetchesInFlight = 0; // main thread
};
