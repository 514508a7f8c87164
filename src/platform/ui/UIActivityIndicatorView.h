#pragma once

#include "platform/ui/UIView.h"

namespace platform {

// A busy indicator; hidden while stopped unless told otherwise.
class UIActivityIndicatorView : public UIView {
    CALYXO_OBJECT
public:
    UIActivityIndicatorView();
    explicit UIActivityIndicatorView(CGRect frame);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }
    bool hidesWhenStopped() const { return hidesStopped; }
    void setHidesWhenStopped(bool on);

private:
    bool animating = false;
    bool hidesStopped = true;
};

} // namespace platform
