#pragma once

#include "platform/ui/UINavigationController.h"

// The main navigation controller's delegate, made by the main interface file. Screens need
// nothing done before they are shown, so it changes nothing.
class NavContDelegate : public platform::UINavigationControllerDelegate {
    CALYXO_OBJECT
public:
    void willShowViewController(
        const platform::Ref<platform::UINavigationController>& navigationController,
        const platform::Ref<platform::UIViewController>& viewController, bool animated) override;
};
