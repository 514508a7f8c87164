#include "platform/ui/UITextField.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

namespace {
    std::weak_ptr<UITextField> currentResponder; // main thread
}

const ClassInfo& UITextFieldDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UITextFieldDelegate, Object>("UITextFieldDelegate").Register();
    return info;
}

bool UITextFieldDelegate::textFieldShouldReturn(const Ref<UITextField>&) { return true; }
void UITextFieldDelegate::textFieldDidBeginEditing(const Ref<UITextField>&) { }

const ClassInfo& UITextField::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UITextField, UIControl>("UITextField").Register();
    return info;
}

UITextField::UITextField() = default;

UITextField::UITextField(CGRect frame)
    : UIControl(frame)
{
}

std::string UITextField::text() const
{
    std::lock_guard lock(textLock);
    return fieldText;
}

void UITextField::setText(std::optional<std::string> value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(textLock);
        std::string next = value.value_or(std::string());
        if (next == fieldText)
            return;
        fieldText = std::move(next);
    }
    DisplayChanged();
}

void UITextField::setPlaceholder(std::optional<std::string> value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == placeholderText)
        return;
    placeholderText = std::move(value);
    DisplayChanged();
}

void UITextField::setSecureTextEntry(bool on)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (on == secure)
        return;
    secure = on;
    DisplayChanged();
}

Ref<UITextField> UITextField::CurrentFirstResponder()
{
    return Ref<UITextField>(currentResponder.lock());
}

bool UITextField::becomeFirstResponder()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (isFirstResponder())
        return true;
    if (!isEnabled())
        return false;
    if (auto previous = currentResponder.lock())
        previous->resignFirstResponder();
    auto self = SharedAs<UITextField>();
    currentResponder = self;
    firstResponder = true;
    DisplayChanged();
    if (auto d = fieldDelegate.lock())
        uidetail::Dispatch("text field delegate", [&] { d->textFieldDidBeginEditing(self); });
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return false;
    firstResponder = false;
    if (currentResponder.lock().get() == this)
        currentResponder.reset();
    DisplayChanged();
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

void UITextField::InsertText(const std::string& typed)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isFirstResponder() || typed.empty())
        return;
    {
        std::lock_guard lock(textLock);
        fieldText += typed;
    }
    DisplayChanged();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::DeleteBackward()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return;
    {
        std::lock_guard lock(textLock);
        if (fieldText.empty())
            return;
        // Whole UTF-8 characters: drop continuation bytes, then the lead byte.
        size_t end = fieldText.size();
        while (end > 0 && (static_cast<unsigned char>(fieldText[end - 1]) & 0xC0) == 0x80)
            --end;
        fieldText.erase(end > 0 ? end - 1 : 0);
    }
    DisplayChanged();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::PressReturn()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return;
    bool end = true;
    if (auto d = fieldDelegate.lock()) {
        end = false;
        Ref<UITextField> self(SharedAs<UITextField>());
        uidetail::Dispatch("text field delegate", [&] { end = d->textFieldShouldReturn(self); });
    }
    if (end)
        resignFirstResponder();
}

void UITextField::Tap()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    sendActionsForControlEvents(UIControlEventTouchDown);
    becomeFirstResponder();
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}

} // namespace platform
