#pragma once

#include "platform/foundation/OutputVolume.h"
#include "platform/ui/UISlider.h"

namespace platform {

// A slider bound to the process-wide output volume: it shows the volume, follows changes made
// elsewhere (posted to the main thread) and sets the volume when the user drags it.
class MPVolumeView : public UISlider {
    CALYXO_OBJECT
public:
    MPVolumeView();
    explicit MPVolumeView(CGRect frame);
    ~MPVolumeView() override;

    void setValue(float value, bool animated = false) override;

private:
    struct Link {
        MPVolumeView* view; // main thread; cleared by the destructor
    };
    void Follow();

    std::shared_ptr<Link> link;
    OutputVolume::HandlerId follower = 0;
};

} // namespace platform
