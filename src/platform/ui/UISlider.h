#pragma once

#include "platform/ui/UIControl.h"

#include <atomic>

namespace platform {

// A value between a minimum and a maximum. value() may be read from any thread.
class UISlider : public UIControl {
    CALYXO_OBJECT
public:
    UISlider();
    explicit UISlider(CGRect frame);

    float value() const { return current.load(); }
    // Clamped to the range; raises no event (only the user's drags do).
    virtual void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous; }
    void setContinuous(bool on) { continuous = on; }

    // The user drags the thumb to value and lets go: tracking while it moves, value-changed
    // (once at the end when not continuous), then touch-up-inside.
    void Drag(float value);

private:
    float Clamp(float value) const;

    std::atomic<float> current { 0 };
    float minimum = 0;
    float maximum = 1;
    bool continuous = true;
};

} // namespace platform
