/*
 * Keeps a content size and offset; setters skip unchanged values and mark the display changed.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UIScrollView::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIScrollView, UIView>("UIScrollView").Register();
    return info;
}

UIScrollView::UIScrollView() = default;

UIScrollView::UIScrollView(CGRect frame)
    : UIView(frame)
{
}

void UIScrollView::setContentSize(CGSize size)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (size == content)
        return;
    content = size;
    DisplayChanged();
}

void UIScrollView::setContentOffset(CGPoint value, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == offset)
        return;
    offset = value;
    // Subclasses hear of the new offset before the display is marked changed.
    ContentOffsetChanged();
    DisplayChanged();
}

// Example: offset (0, 100) in a 320 x 460 frame gives bounds (0, 100, 320, 460).
CGRect UIScrollView::bounds() const { return CGRect { offset, frame().size }; }

} // namespace platform
