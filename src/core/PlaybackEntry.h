#pragma once

#include "platform/foundation/Ref.h"

#include <cstdint>
#include <memory>

namespace platform {
class Object;
class UIBarButtonItem;
} // namespace platform

class StreamingPlayback;
struct StartRequest;

// Playback as the rest of the program reaches it: the transport controls launch wires, launch's
// playback steps, and the calls of the screens and of the settings. Made by the composition root
// (src/app); its one implementation is playback/PlaybackController.h, which says more of each
// call.
class PlaybackEntry {
public:
    virtual ~PlaybackEntry() = default;

    // ---- The controls launch wires, main thread ----
    virtual void OnPlayPauseClicked(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnStopClicked(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnSkipNextTouched(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnSkipPreviousTouched(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnSeekSliderReleased(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnRepeatClicked(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnShuffleClicked(const platform::Ref<platform::Object>& sender) = 0;

    // ---- Launch's steps, main thread ----
    // The start delay after a skip: fires once per restart, and is stopped.
    virtual void PrepareStartDelay() = 0;
    virtual void SetUpAudioSession() = 0;
    virtual void AddVolumeViews() = 0;
    // The settings' pause when the output route changes. Launch and the settings form's close.
    virtual void SetPauseOnRouteChange(bool pause) = 0;

    // ---- What the screens ask of playback ----
    virtual void StartTrack(const StartRequest& request) = 0;
    virtual void PlayOrPause(std::int32_t index) = 0;
    virtual void StopPlayback(bool stayOnScreen, const std::shared_ptr<StreamingPlayback>& ended)
        = 0;
    virtual void PlayPrebufferedTrack(std::int32_t index) = 0;
    virtual std::int32_t GetNextIndex() = 0;
    virtual void SetButtonImage(const platform::Ref<platform::UIBarButtonItem>& button, int number)
        = 0;
    virtual bool MakeCacheRoom(std::int64_t bytesNeeded) = 0;
};
