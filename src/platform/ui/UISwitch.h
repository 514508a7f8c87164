#pragma once

#include "platform/ui/UIControl.h"

namespace platform {

class UISwitch : public UIControl {
    CALYXO_OBJECT
public:
    UISwitch();
    explicit UISwitch(CGRect frame);

    bool isOn() const { return on; }
    // Raises no event (only the user's taps do).
    void setOn(bool on, bool animated = false);

    // A tap flips the switch and raises value-changed.
    void Tap() override;

private:
    bool on = false;
};

} // namespace platform
