/*
 * Registers AppDelegate with the runtime and forwards its entry points to the subject controllers.
 * StaticClass builds the class record once, mapping selector names to member functions and
 * declaring each outlet in the order of CALYXO_APP_DELEGATE_OUTLETS. The accessors defined from
 * the same list read those outlets back by name. The constructor runs the makeControllers hook,
 * and every forwarding method checks its controller pointer first, so an AppDelegate made without
 * the hook answers each event by doing nothing. The shown cover id is guarded only by main-thread
 * assertions.
 */
#include "core/AppDelegate.h"

#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <cassert>
#include <mutex>

const platform::ClassInfo& AppDelegate::StaticClass()
{
    // A function-local static runs the lambda once, even if the first calls come from several
    // threads at the same time. std::cref makes the lambda return a reference, so info binds to
    // the object Register returns rather than to a copy of it.
    static const platform::ClassInfo& info = [] {
        platform::ClassBuilder<AppDelegate, platform::UIApplicationDelegate> builder("AppDelegate");
        builder.Selector("init", [](AppDelegate&) {});
        builder.Selector("applicationWillTerminate:", &AppDelegate::applicationWillTerminate);
        builder.Selector("applicationDidReceiveMemoryWarning:",
            &AppDelegate::applicationDidReceiveMemoryWarning);
        builder.Selector("applicationDidBecomeActive:", &AppDelegate::applicationDidBecomeActive);
        builder.Selector("application:didFinishLaunchingWithOptions:",
            &AppDelegate::didFinishLaunchingWithOptions);
        // The did-stop selectors of the now-playing animations.
        builder.Selector("ShowHideInfo2Complete", &AppDelegate::ShowHideInfo2Complete);
        builder.Selector(
            "ShowTrackInfoAnimationStopped", &AppDelegate::ShowTrackInfoAnimationStopped);
// Each X(Class, name) entry of the list becomes builder.Outlet<platform::Class>("name"), so the
// outlets register in list order under their own names.
#define CALYXO_REGISTER_OUTLET(Class, name) builder.Outlet<platform::Class>(#name);
        CALYXO_APP_DELEGATE_OUTLETS(CALYXO_REGISTER_OUTLET)
#undef CALYXO_REGISTER_OUTLET
        return std::cref(builder.Register());
    }();
    return info;
}

// Each read goes to the instance variable again, so a reconnected outlet is seen at once.
#define CALYXO_DEFINE_OUTLET(Class, name)                                                          \
    platform::Ref<platform::Class> AppDelegate::name() const                                       \
    {                                                                                              \
        return Outlet<platform::Class>(#name);                                                     \
    }
// Expands to one accessor per outlet in the list, each looking up the same name string the builder
// registered above, so the two can never drift apart.
CALYXO_APP_DELEGATE_OUTLETS(CALYXO_DEFINE_OUTLET)
#undef CALYXO_DEFINE_OUTLET

AppDelegate::AppDelegate()
{
    // Without the hook every controller pointer stays empty and every forwarding method below
    // becomes a no-op.
    if (makeControllers)
        makeControllers(*this);
}

AppDelegate::~AppDelegate() = default;

std::string AppDelegate::ShownCoverId() const
{
    // The check holds only in builds without NDEBUG; other builds read the field with no thread
    // check at all.
    assert(platform::RunLoop::IsMainThread() && "the shown cover id belongs to the main thread");
    return shownCoverId;
}

void AppDelegate::SetShownCoverId(std::string coverId)
{
    assert(platform::RunLoop::IsMainThread() && "the shown cover id belongs to the main thread");
    // The id is taken by value and moved in, so a caller passing a temporary copies no characters.
    shownCoverId = std::move(coverId);
}

// The forwarders below share one shape: test the controller pointer, then hand the call on with
// its arguments unchanged.
void AppDelegate::OnSettingsClicked(const platform::Ref<platform::Object>& sender)
{
    if (settingsScreen)
        settingsScreen->OnSettingsClicked(sender);
}

void AppDelegate::OnSettingsClosed(const platform::Ref<platform::Object>& sender)
{
    if (settingsScreen)
        settingsScreen->OnSettingsClosed(sender);
}

void AppDelegate::ClearCaches()
{
    if (settingsScreen)
        settingsScreen->ClearCaches();
}

void AppDelegate::OnSearchClicked(const platform::Ref<platform::Object>&)
{
    if (searchScreen)
        searchScreen->Show();
}

void AppDelegate::StartSearchRequest(const platform::Ref<platform::Object>&)
{
    if (searchScreen)
        searchScreen->StartRequest();
}

void AppDelegate::OnSearchFieldEditing(const platform::Ref<platform::Object>&) { }

void AppDelegate::QueueAllSearchResults(const platform::Ref<platform::Object>&)
{
    if (searchScreen)
        searchScreen->QueueAll();
}

void AppDelegate::OnPlayAllSearchResultsClicked(const platform::Ref<platform::Object>&)
{
    if (searchScreen)
        searchScreen->PlayAll();
}

// The random-list screen is a second SongQueryEntry, so these calls mirror the search screen's
// StartRequest, PlayAll and QueueAll above.
void AppDelegate::StartRandomPlaylistRequest(const platform::Ref<platform::Object>&)
{
    if (randomListScreen)
        randomListScreen->StartRequest();
}

void AppDelegate::OnRandomFieldEditing(const platform::Ref<platform::Object>&) { }

void AppDelegate::OnGetRandomPlaylistTouched(const platform::Ref<platform::Object>&)
{
    if (randomListScreen)
        randomListScreen->OnFetchTouched();
}

void AppDelegate::OnPlayAllRandomClicked(const platform::Ref<platform::Object>&)
{
    if (randomListScreen)
        randomListScreen->PlayAll();
}

void AppDelegate::OnQueueAllRandomClicked(const platform::Ref<platform::Object>&)
{
    if (randomListScreen)
        randomListScreen->QueueAll();
}

// These take no sender, matching the PlainHandler form of EventHandler rather than SenderHandler.
void AppDelegate::OnArtistsClicked()
{
    if (browseLists)
        browseLists->OnArtistsClicked();
}

void AppDelegate::OnPlaylistsClicked()
{
    if (browseLists)
        browseLists->OnPlaylistsClicked();
}

void AppDelegate::OnCancelActivityTouched()
{
    if (browseLists)
        browseLists->OnCancelActivityTouched();
}

// Transport events pass the control that raised them on to playback as it came.
void AppDelegate::OnPlayPauseClicked(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnPlayPauseClicked(sender);
}

void AppDelegate::OnStopClicked(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnStopClicked(sender);
}

void AppDelegate::OnSkipNextTouched(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnSkipNextTouched(sender);
}

void AppDelegate::OnSkipPreviousTouched(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnSkipPreviousTouched(sender);
}

void AppDelegate::OnSeekSliderReleased(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnSeekSliderReleased(sender);
}

void AppDelegate::OnRepeatClicked(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnRepeatClicked(sender);
}

void AppDelegate::OnShuffleClicked(const platform::Ref<platform::Object>& sender)
{
    if (playback)
        playback->OnShuffleClicked(sender);
}

// StartTrack, PlayOrPause, StopPlayback and PlayPrebufferedTrack are called by other subjects
// rather than by controls, and are likewise dropped without playback.
void AppDelegate::StartTrack(const StartRequest& request)
{
    if (playback)
        playback->StartTrack(request);
}

void AppDelegate::PlayOrPause(std::int32_t index)
{
    if (playback)
        playback->PlayOrPause(index);
}

void AppDelegate::StopPlayback(bool stayOnScreen, const std::shared_ptr<StreamingPlayback>& ended)
{
    if (playback)
        playback->StopPlayback(stayOnScreen, ended);
}

void AppDelegate::PlayPrebufferedTrack(std::int32_t index)
{
    if (playback)
        playback->PlayPrebufferedTrack(index);
}

std::int32_t AppDelegate::GetNextIndex() { return playback ? playback->GetNextIndex() : -1; }

// The && keeps playback from being dereferenced when it is empty; bytesNeeded reaches playback
// unchanged otherwise.
bool AppDelegate::MakeCacheRoom(std::int64_t bytesNeeded)
{
    return playback && playback->MakeCacheRoom(bytesNeeded);
}
