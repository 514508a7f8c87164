#pragma once

#include "platform/ui/UIAlertView.h"

// The delegate of plain messages that need no answer: it only gives the alert the program's
// look. Main thread.
class DummyUIAlertViewDelegate : public platform::UIAlertViewDelegate {
    CALYXO_OBJECT
public:
    DummyUIAlertViewDelegate() = default;

    void willPresentAlertView(const platform::Ref<platform::UIAlertView>& alertView) override;
};
