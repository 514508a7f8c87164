#pragma once

#include "platform/runtime/Object.h"
#include "platform/ui/UIControl.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// How the caret moves: a character at a time, or to either end of the text.
enum class UITextCaretMove { Left, Right, Home, End };

// A span of the text in characters (UTF-8 code points) from its start.
struct UITextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const UITextRange&) const = default;
};

// A one-line text entry, edited as on a desktop: a caret, a selection between an anchor and
// the caret, moves by character and to either end, deletion both ways, select all, cut, copy
// and paste (the clipboard itself is the screen's), typing that replaces the selection.
// Becoming first responder makes the field that was first responder resign first, so its
// editing-did-end comes before this one's editing-did-begin. Every change of the text the user
// makes raises editing-changed. text(), the caret, the selection and isFirstResponder() may be
// read from any thread; everything else runs on the main thread.
class UITextField : public UIControl {
    CALYXO_OBJECT
public:
    UITextField();
    explicit UITextField(CGRect frame);

    std::string text() const;
    // Sets the text without raising an event (only the user's edits do); the caret goes to its
    // end and nothing is selected.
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
    // A disabled field refuses (false), also one that the previous first responder's
    // editing-did-end disables. The delegate hears textFieldDidBeginEditing: and the
    // editing-did-begin event follows.
    bool becomeFirstResponder();
    // Raises editing-did-end; false when the field was not first responder.
    bool resignFirstResponder();
    // The field that is first responder now, or nothing.
    static Ref<UITextField> CurrentFirstResponder();

    // The caret's place in characters from the start, and the selection (empty: none, at the
    // caret).
    std::size_t caretPosition() const;
    UITextRange selectedRange() const;
    // The characters that lie in the text's first count characters, as bytes of text().
    static std::size_t ByteOffset(std::string_view text, std::size_t characters);
    static std::size_t CharacterCount(std::string_view text);

    // The user's edits (the screen's keyboard and the test driver). A change of the text raises
    // editing-changed. They do nothing unless the field is first responder and enabled: a form
    // disabled while the caret is in it takes no keystroke.
    // Replaces the selection (or inserts at the caret); the caret follows the inserted text.
    void InsertText(const std::string& text);
    // Removes the selection, else the character before (backward) or after the caret.
    void DeleteBackward();
    void DeleteForward();
    // With extend the selection grows or shrinks from its anchor; without it, a selection
    // collapses (Left to its start, Right to its end) or the caret moves.
    void MoveCaret(UITextCaretMove move, bool extend);
    // Puts the caret at a character position (clamped to the text), extending the selection
    // from its anchor when asked (a shift-click).
    void SetCaretPosition(std::size_t position, bool extend);
    void SelectAll();
    // The selected text for the clipboard; nothing when nothing is selected or the field is
    // secure, whose text never leaves it.
    std::optional<std::string> CopySelection() const;
    // The same text, removed from the field; a secure field keeps its text.
    std::optional<std::string> CutSelection();
    // Return: asks the delegate and ends editing when it agrees (no delegate agrees).
    void PressReturn();

    // A tap makes the field first responder.
    void Tap() override;

    std::optional<std::string> DisplayedText() const override { return text(); }

    // How far the text is scrolled to the left to keep the caret in view, in points; the
    // screen's drawing keeps it. Main thread.
    double TextScrollOffset() const { return textScroll; }
    void SetTextScrollOffset(double offset) const { textScroll = offset; }

private:
    // Both under textLock.
    void ReplaceSelectionLocked(std::string_view with);
    bool HasSelectionLocked() const { return anchor != caret; }
    void EditDone();
    bool TakesEdits() const;

    mutable std::mutex textLock;
    std::string fieldText; // guarded by textLock
    // Byte offsets into fieldText at character boundaries; guarded by textLock.
    std::size_t caret = 0;
    std::size_t anchor = 0;
    mutable double textScroll = 0; // main thread
    std::optional<std::string> placeholderText;
    bool secure = false;
    UITextAutocapitalizationType autocapitalization = UITextAutocapitalizationTypeSentences;
    UITextAutocorrectionType autocorrection = UITextAutocorrectionTypeDefault;
    UIReturnKeyType returnKey = UIReturnKeyDefault;
    std::weak_ptr<UITextFieldDelegate> fieldDelegate;
    std::atomic<bool> firstResponder { false };
};

} // namespace platform
