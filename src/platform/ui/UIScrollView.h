#pragma once

#include "platform/ui/UIView.h"

namespace platform {

// A view whose content is larger than its frame; the content offset is the top left of the
// part shown, and it is the origin of the view's bounds.
class UIScrollView : public UIView {
    CALYXO_OBJECT
public:
    UIScrollView();
    explicit UIScrollView(CGRect frame);

    CGSize contentSize() const { return content; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return offset; }
    // Kept as given, also past the content (the user scrolls by hand); the table keeps its own
    // offset inside its content.
    void setContentOffset(CGPoint offset, bool animated = false);

    CGRect bounds() const override;

protected:
    virtual void ContentOffsetChanged() { }

private:
    CGSize content {};
    CGPoint offset {};
};

} // namespace platform
