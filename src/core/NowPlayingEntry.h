#pragma once

#include "platform/foundation/Ref.h"

#include <any>

namespace platform {
class Object;
} // namespace platform

// The now-playing screens as the rest of the program reaches them: the controls launch wires,
// the did-stop selectors of their animations (registered on AppDelegate, the animations'
// delegate), the button images at launch, the progress ticker's update and the cover's reload
// when the application becomes active. Made by the composition root (src/app); its one
// implementation is screens/NowPlayingScreen.h, which says more of each call.
class NowPlayingEntry {
public:
    virtual ~NowPlayingEntry() = default;

    virtual void ApplyButtonImages() = 0;
    virtual void OnNowPlayingCoverTouched(const platform::Ref<platform::Object>& sender) = 0;
    virtual void ToggleSongInfoPanel(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnHideSongInfoTouched(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnFavoriteTouched(const platform::Ref<platform::Object>& sender) = 0;
    virtual void ShowHideInfo2Complete(const std::any& animationId, const std::any& context) = 0;
    virtual void ShowTrackInfoAnimationStopped(
        const std::any& animationId, const std::any& finished)
        = 0;
    virtual void PostProgressUpdate() = 0;
    virtual void ReloadCoverArt() = 0;
};
