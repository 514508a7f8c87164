#pragma once

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIControl.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

enum UIButtonType : int {
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
};

// A button with an image and a title per control state. The normal state's values stand in for
// a state that has none of its own.
class UIButton : public UIControl {
    CALYXO_OBJECT
public:
    UIButton();
    explicit UIButton(CGRect frame);

    // A plain button, frame (0, 0, 0, 0).
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    UIButtonType buttonType() const { return type; }

    void setImage(UIImageRef image, UIControlState state);
    UIImageRef imageForState(UIControlState state) const;
    void setTitle(std::optional<std::string> title, UIControlState state);
    std::optional<std::string> titleForState(UIControlState state) const;

    // The values for the state the button is in now.
    UIImageRef currentImage() const;
    std::optional<std::string> currentTitle() const;
    UIControlState state() const;

    std::optional<std::string> DisplayedText() const override { return currentTitle(); }

private:
    UIButtonType type = UIButtonTypeCustom;
    std::map<unsigned, UIImageRef> images;
    std::map<unsigned, std::string> titles;
};

} // namespace platform
