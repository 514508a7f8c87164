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

    // The size the switch draws at its height: a track 1.8 times as wide as high, at most 28
    // high. A frame wider than that leaves the rest empty.
    CGSize sizeThatFits(CGSize size) const override;

private:
    bool on = false;
};

} // namespace platform
