#pragma once

#include "platform/ui/UIView.h"

namespace platform {

// The one top-level view the screen shows. Modal screens and alerts are placed over its
// content while they are shown.
class UIWindow : public UIView {
    CALYXO_OBJECT
public:
    UIWindow();
    explicit UIWindow(CGRect frame);

    // Makes this the key window and shows it; the application keeps it from then on.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The key window, or nothing.
    static Ref<UIWindow> keyWindow();
};

} // namespace platform
