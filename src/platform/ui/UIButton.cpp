/*
 * Stores a button's images and titles per control state. Each setter stores a value for one state,
 * or clears it when given nothing, and then marks the display changed. Each lookup falls back to
 * the normal state's value. The current state is worked out from the control's enabled and
 * selected flags, and the current image, the current title and the displayed text all follow from
 * it.
 */
#include "platform/ui/UIButton.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UIButton::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIButton, UIControl>("UIButton").Register();
    return info;
}

UIButton::UIButton() = default;

UIButton::UIButton(CGRect frame)
    : UIControl(frame)
{
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    // The button is made with the default constructor, so its frame is all zero and only the type
    // is set.
    auto button = std::make_shared<UIButton>();
    button->type = type;
    return button;
}

void UIButton::setImage(UIImageRef image, UIControlState state)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // A null image removes the state's entry, so later lookups fall back to the normal state.
    if (image)
        images[state] = std::move(image);
    else
        images.erase(state);
    DisplayChanged();
}

UIImageRef UIButton::imageForState(UIControlState state) const
{
    // The state's own entry comes first, then the normal state's, else null. With only a normal
    // image set, asking for the selected state returns the normal image.
    if (auto it = images.find(state); it != images.end())
        return it->second;
    if (auto it = images.find(UIControlStateNormal); it != images.end())
        return it->second;
    return nullptr;
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (title)
        titles[state] = std::move(*title);
    else
        titles.erase(state);
    DisplayChanged();
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const
{
    if (auto it = titles.find(state); it != titles.end())
        return it->second;
    if (auto it = titles.find(UIControlStateNormal); it != titles.end())
        return it->second;
    return std::nullopt;
}

UIControlState UIButton::state() const
{
    // Disabled wins over selected, so a disabled, selected button reports the disabled state.
    // Highlighted is never reported here.
    if (!isEnabled())
        return UIControlStateDisabled;
    if (isSelected())
        return UIControlStateSelected;
    return UIControlStateNormal;
}

UIImageRef UIButton::currentImage() const { return imageForState(state()); }

std::optional<std::string> UIButton::currentTitle() const { return titleForState(state()); }

} // namespace platform
