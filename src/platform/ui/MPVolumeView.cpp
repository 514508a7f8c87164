#include "platform/ui/MPVolumeView.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& MPVolumeView::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<MPVolumeView, UISlider>("MPVolumeView").Register();
    return info;
}

MPVolumeView::MPVolumeView() { Follow(); }

MPVolumeView::MPVolumeView(CGRect frame)
    : UISlider(frame)
{
    Follow();
}

MPVolumeView::~MPVolumeView()
{
    OutputVolume::RemoveChangeHandler(follower);
    link->view = nullptr;
}

void MPVolumeView::Follow()
{
    UISlider::setValue(OutputVolume::Get());
    link = std::make_shared<Link>(Link { this });
    // The change may come from any thread; the view follows on the main thread, where it is also
    // destroyed, so the link tells whether it still exists.
    follower = OutputVolume::AddChangeHandler([link = link](float volume) {
        RunLoop::Main().Post([link, volume] {
            if (link->view)
                link->view->UISlider::setValue(volume);
        });
    });
}

void MPVolumeView::setValue(float value, bool animated)
{
    UISlider::setValue(value, animated);
    OutputVolume::Set(this->value());
}

} // namespace platform
