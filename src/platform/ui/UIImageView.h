#pragma once

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"

namespace platform {

class UIImageView : public UIView {
    CALYXO_OBJECT
public:
    UIImageView();
    explicit UIImageView(CGRect frame);
    // Frame (0, 0) and the image's natural size (empty for nothing).
    explicit UIImageView(UIImageRef image);

    const UIImageRef& image() const { return shown; }
    // Nothing clears the view.
    void setImage(UIImageRef image);

    // The image's natural size.
    CGSize sizeThatFits(CGSize size) const override;

private:
    UIImageRef shown;
};

} // namespace platform
