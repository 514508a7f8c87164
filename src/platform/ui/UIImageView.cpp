/*
 * Shows one image in a view whose natural size is the image's size; setImage marks both display
 * and content changed so redraw and layout pick up the new image.
 */
#include "platform/ui/UIImageView.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UIImageView::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIImageView, UIView>("UIImageView").Register();
    return info;
}

UIImageView::UIImageView() = default;

UIImageView::UIImageView(CGRect frame)
    : UIView(frame)
{
}

UIImageView::UIImageView(UIImageRef image)
    : UIView(CGRect { {}, image ? image->size() : CGSize {} })
    , shown(std::move(image))
{
}

void UIImageView::setImage(UIImageRef image)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Setting the image already shown returns without marking anything changed.
    if (image == shown)
        return;
    shown = std::move(image);
    DisplayChanged();
    ContentChanged();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return shown ? shown->size() : CGSize {}; }

} // namespace platform
