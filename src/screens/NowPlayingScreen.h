#pragma once

#include "core/NowPlayingEntry.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class AppDelegate;
struct AppModel;
class StreamingPlayback;
struct FetchedCover;

namespace platform {
class UIAlertView;
class UIImage;
} // namespace platform

// The cover id the screen starts with. Real cover ids arrive in XML, which cannot carry this
// control character, so the first cover to be shown always differs from it.
inline constexpr std::string_view NoCoverShownId = "\x01no cover shown";

// The two now-playing screens: the track shown on the queue screen and on the second screen
// (vcNowPlaying2), the once-a-second refresh of times, seek slider and buffer labels, the
// information panel and its header, the favourite mark, the display reset once playback stops,
// the bundle images the buttons get at launch, the cover (NowPlayingCover.cpp) and the alert for
// a track that could not be fetched. Touches the current entry, the player slots and the queue
// of the model and the now-playing outlets. Main thread unless a comment says otherwise.
class NowPlayingScreen final : public NowPlayingEntry {
public:
    // app owns the screen and outlives it.
    explicit NowPlayingScreen(AppDelegate& app);
    ~NowPlayingScreen() override;

    // ---- The screens (NowPlayingScreen.cpp) ----
    // Gives the toolbar and screen buttons, the idle cover, the watermark and the reflection's
    // fade their bundle images. A failure is dropped and leaves the rest as they were. At launch.
    void ApplyButtonImages() override;
    // The small cover of the queue screen: presents the second screen with its panel hidden,
    // unless nothing is current. Failures are dropped. Main thread.
    void OnNowPlayingCoverTouched(const platform::Ref<platform::Object>& sender) override;
    // Slides the second screen's information panel in or out. Failures are dropped. Main thread.
    void ToggleSongInfoPanel(const platform::Ref<platform::Object>& sender) override;
    void OnHideSongInfoTouched(const platform::Ref<platform::Object>& sender) override;
    // The did-stop of the panel animation: the header follows the panel. Main thread.
    void ShowHideInfo2Complete(const std::any& animationId, const std::any& context) override;
    // The second screen's navigation-bar header: three lines of the current entry while the
    // panel is hidden, the caption alone while it is shown. Failures are dropped. Main thread.
    void BuildInfoHeader();
    // Refreshes both screens for the current entry, unless there is no player. Failures are
    // dropped. Any thread holding no monitor: the work runs on the main thread, which the caller
    // waits for.
    // With `startedPlayer`, shows nothing once that player was let go (a stop during its start).
    void PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer = nullptr);
    // Both screens show currentItem and its player's start position; the first track after an
    // idle time uncovers the queue screen's track information. Fails (UsedNothing) without a
    // current entry or player. Main thread.
    void UpdateNowPlayingInfo();
    // The did-stop of the reveal: the queue view gives back the height it moved down by and
    // scrolls to the current row. Main thread.
    void ShowTrackInfoAnimationStopped(
        const std::any& animationId, const std::any& finished) override;
    void ScrollQueueToCurrent();
    // A tick of the display: the shown position advances a second while the player plays, and
    // the times, the seek slider and the buffer labels follow. Main thread.
    void UpdateProgressDisplay();
    // Posts UpdateProgressDisplay and waits; a failure is dropped. The progress ticker's thread.
    void PostProgressUpdate() override;
    // Makes the current queue entry a favourite, or no longer one. Failures are dropped. Main
    // thread.
    void OnFavoriteTouched(const platform::Ref<platform::Object>& sender) override;
    // Unless stayOnScreen: empties the track labels, shows the idle covers, slides the queue view
    // back over the track information and forgets the shown cover. Main thread.
    void ResetStopDisplay(bool stayOnScreen);
    // A track could not be fetched: the server's own error text when it sent one in place of
    // the track, else that the server did not answer. Nothing while the last such alert is still
    // up, so a new play request never stacks a second one. Main thread.
    void ShowFetchFailedAlert(const std::string& serverError);

    // ---- The cover (NowPlayingCover.cpp) ----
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
    void ReloadCoverArt() override;

private:
    AppDelegate& app; // the outlets and the other subjects' entry points
    AppModel& model; // app's shared model
    std::weak_ptr<platform::UIAlertView> fetchFailedAlert; // main thread; the last one shown
    std::string shownCoverId { NoCoverShownId }; // main thread
    std::set<std::string> coversLoading; // main thread: the now-playing cover ids asked for
    int coverFetchesInFlight = 0; // main thread
};

// The program's now-playing screens, for the other screens and for tests: the one the
// composition root made. Fails (UsedNothing) when app has none.
NowPlayingScreen& NowPlayingOf(AppDelegate& app);
