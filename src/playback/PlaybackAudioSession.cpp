// The audio session: its set-up at launch and the route-change handler, which pauses and resumes
// playback as headphones come and go.

#include "playback/PlaybackController.h"

#include "core/AppDelegate.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Failure.h"
#include "platform/ui/UIBarButtonItem.h"
#include "playback/AudioRoutes.h"
#include "playback/StreamingPlayback.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

using namespace platform;

namespace {

// The controller the session's listeners reach. The session keeps its listeners for the life of
// the process, so they hold the controller weakly through this process-wide slot.
struct SessionTarget {
    std::mutex mutex;
    std::weak_ptr<AppDelegate> app; // guarded by mutex
};

SessionTarget& TheSessionTarget()
{
    // Never destroyed: the session's listeners may still run while the process exits.
    static SessionTarget& target = *new SessionTarget;
    return target;
}

std::shared_ptr<AppDelegate> TargetOf(void* clientData)
{
    auto& target = *static_cast<SessionTarget*>(clientData);
    std::lock_guard lock(target.mutex);
    return target.app.lock();
}

void OnInterruption(void* clientData, std::uint32_t state)
{
    auto app = TargetOf(clientData);
    if (!app)
        return;
    if (state == AudioSessionBeginInterruption)
        PlaybackOf(*app).OnAudioSessionInterrupted();
    else
        PlaybackOf(*app).OnAudioSessionResumed();
}

void OnPropertyChanged(
    void* clientData, AudioPropertyId property, std::uint32_t dataSize, const void* data)
{
    if (auto app = TargetOf(clientData))
        PlaybackOf(*app).OnAudioRouteChanged(property, dataSize, data);
}

// The name of the output route now, lower-cased; empty when it can't be read.
std::string CurrentRouteName()
{
    std::uint32_t size = 0;
    if (AudioSessionGetProperty(AudioSessionPropertyAudioRoute, &size, nullptr) != AudioStatusOk)
        return {};
    std::string name(size, '\0');
    if (AudioSessionGetProperty(AudioSessionPropertyAudioRoute, &size, name.data())
        != AudioStatusOk)
        return {};
    name.resize(size);
    std::transform(name.begin(), name.end(), name.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

} // namespace

void PlaybackController::SetUpAudioSession()
{
    SessionTarget& target = TheSessionTarget();
    {
        std::lock_guard lock(target.mutex);
        target.app = app.SharedAs<AppDelegate>();
    }
    // The session's settings change nothing on this system, and playback goes on without them:
    // their statuses are not a reason to fail the launch.
    const bool first = AudioSessionInitialize(&OnInterruption, &target) == AudioStatusOk;
    const std::uint32_t category = AudioSessionCategoryMediaPlayback;
    AudioSessionSetProperty(AudioSessionPropertyAudioCategory, sizeof category, &category);
    const std::uint32_t routeOverride = AudioSessionOverrideAudioRouteNone;
    AudioSessionSetProperty(
        AudioSessionPropertyOverrideAudioRoute, sizeof routeOverride, &routeOverride);
    // The session keeps its listeners for the process: a later set-up (another launch in one
    // process) finds them in place, and a second one would handle every route change twice.
    if (first)
        AudioSessionAddPropertyListener(
            AudioSessionPropertyAudioRouteChange, &OnPropertyChanged, &target);
}

void PlaybackController::OnAudioRouteChanged(std::uint32_t, std::uint32_t, const void*)
{
    try {
        if (!pauseOnRouteChange)
            return;
        // Both checks look at the player as it was when the route changed: the toggle of the
        // first runs on a worker and has not taken effect by the second.
        const auto p = model.player.load();
        if (!p || !p->started)
            return;
        const bool wasPaused = p->paused;
        if (!wasPaused && CurrentRouteName() == RoutePauseName)
            OnPlayPauseClicked(app.btnPlay());
        if (wasPaused && CurrentRouteName() == RouteResumeName)
            OnPlayPauseClicked(app.btnPlay());
    } catch (const Failure&) {
        // A route change never fails the run loop.
    }
}
