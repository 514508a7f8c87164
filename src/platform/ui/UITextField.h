#pragma once

#include "platform/runtime/Object.h"
#include "platform/ui/UIControl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class UITextField;

enum UITextAutocapitalizationType : int {
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
};

enum UITextAutocorrectionType : int {
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UITextAutocorrectionTypeYes = 2,
};

enum UIReturnKeyType : int {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeySearch = 2,
    UIReturnKeyDone = 3,
    UIReturnKeyNext = 4,
};

// What a text field asks and tells. The field holds its delegate weakly.
class UITextFieldDelegate : public virtual Object {
    CALYXO_OBJECT
public:
    // The user pressed Return; true lets the field end editing.
    virtual bool textFieldShouldReturn(const Ref<UITextField>& field);
    virtual void textFieldDidBeginEditing(const Ref<UITextField>& field);
};

// A one-line text entry. Becoming first responder makes the field that was first responder
// resign first, so its editing-did-end comes before this one's editing-did-begin. Every change
// the user makes raises editing-changed. text() and isFirstResponder() may be read from any
// thread; everything else runs on the main thread.
class UITextField : public UIControl {
    CALYXO_OBJECT
public:
    UITextField();
    explicit UITextField(CGRect frame);

    std::string text() const;
    // Sets the text without raising an event (only the user's edits do).
    void setText(std::optional<std::string> text);
    const std::optional<std::string>& placeholder() const { return placeholderText; }
    void setPlaceholder(std::optional<std::string> text);
    bool isSecureTextEntry() const { return secure; }
    void setSecureTextEntry(bool on);
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { autocapitalization = type; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrection; }
    void setAutocorrectionType(UITextAutocorrectionType type) { autocorrection = type; }
    UIReturnKeyType returnKeyType() const { return returnKey; }
    void setReturnKeyType(UIReturnKeyType type) { returnKey = type; }

    Ref<UITextFieldDelegate> delegate() const
    {
        return Ref<UITextFieldDelegate>(fieldDelegate.lock());
    }
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate)
    {
        fieldDelegate = delegate;
    }

    bool isFirstResponder() const { return firstResponder.load(); }
    // A disabled field refuses (false). The delegate hears textFieldDidBeginEditing: and the
    // editing-did-begin event follows.
    bool becomeFirstResponder();
    // Raises editing-did-end; false when the field was not first responder.
    bool resignFirstResponder();
    // The field that is first responder now, or nothing.
    static Ref<UITextField> CurrentFirstResponder();

    // The user's edits (the screen's keyboard and the test driver): each raises editing-changed.
    // They do nothing unless the field is first responder.
    void InsertText(const std::string& text);
    void DeleteBackward();
    // Return: asks the delegate and ends editing when it agrees (no delegate agrees).
    void PressReturn();

    // A tap makes the field first responder.
    void Tap() override;

    std::optional<std::string> DisplayedText() const override { return text(); }

private:
    mutable std::mutex textLock;
    std::string fieldText; // guarded by textLock
    std::optional<std::string> placeholderText;
    bool secure = false;
    UITextAutocapitalizationType autocapitalization = UITextAutocapitalizationTypeSentences;
    UITextAutocorrectionType autocorrection = UITextAutocorrectionTypeDefault;
    UIReturnKeyType returnKey = UIReturnKeyDefault;
    std::weak_ptr<UITextFieldDelegate> fieldDelegate;
    std::atomic<bool> firstResponder { false };
};

} // namespace platform
