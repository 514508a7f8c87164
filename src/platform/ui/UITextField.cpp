/*
 * Implements a single-line text field holding UTF-8 text, with the selection kept as two byte
 * offsets, anchor and caret, where the caret is the moving end. Positions and ranges given to
 * callers are counted in characters, converted with ByteOffset and CharacterCount, which skip
 * UTF-8 continuation bytes. Text and selection are guarded by textLock, and the mutating calls
 * assert the main thread. Edits are taken only while the field is first responder and enabled;
 * typed text, deletions and cuts go through EditDone, which redisplays and sends EditingChanged,
 * while setText only redisplays. One field at a time is first responder, tracked through a
 * file-wide weak pointer.
 */
#include "platform/ui/UITextField.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <algorithm>

namespace platform {

namespace {
    // Held weakly, so a destroyed field simply stops being found; read and written only on the
    // main thread.
    std::weak_ptr<UITextField> currentResponder; // main thread

    // UTF-8 continuation bytes have the bit pattern 10xxxxxx.
    bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // Steps back from byte offset at to the start of the previous character; for "aé" (bytes 61 C3
    // A9) from 3 it returns 1.
    std::size_t PreviousBoundary(const std::string& text, std::size_t at)
    {
        if (at == 0)
            return 0;
        --at;
        while (at > 0 && IsContinuation(text[at]))
            --at;
        return at;
    }

    // Steps forward to the start of the next character, or to the end; from 1 in the same text it
    // returns 3.
    std::size_t NextBoundary(const std::string& text, std::size_t at)
    {
        if (at >= text.size())
            return text.size();
        ++at;
        while (at < text.size() && IsContinuation(text[at]))
            ++at;
        return at;
    }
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
    // Unlike the setters this does not assert the main thread; the copy is taken under textLock.
    std::lock_guard lock(textLock);
    return fieldText;
}

void UITextField::setText(std::optional<std::string> value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(textLock);
        // A null value is stored as the empty string, so setting null on an empty field changes
        // nothing.
        std::string next = value.value_or(std::string());
        if (next == fieldText)
            return;
        fieldText = std::move(next);
        // The selection collapses to a caret at the end of the new text.
        caret = anchor = fieldText.size();
    }
    DisplayChanged();
}

// Converts a character count into a byte offset, stopping at the end of the text; for "aé" a count
// of 1 gives 1, and a count of 2 or more gives 3.
std::size_t UITextField::ByteOffset(std::string_view text, std::size_t characters)
{
    std::size_t at = 0;
    for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && IsContinuation(text[at]))
            ++at;
    }
    return at;
}

// Counts one per byte that is not a continuation byte.
std::size_t UITextField::CharacterCount(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text)
        n += IsContinuation(c) ? 0 : 1;
    return n;
}

std::size_t UITextField::caretPosition() const
{
    std::lock_guard lock(textLock);
    return CharacterCount(std::string_view(fieldText).substr(0, caret));
}

UITextRange UITextField::selectedRange() const
{
    std::lock_guard lock(textLock);
    std::string_view text(fieldText);
    std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    // Reported as a character start and a character length, whichever end the caret is at.
    return { CharacterCount(text.substr(0, from)), CharacterCount(text.substr(from, to - from)) };
}

// Callers hold textLock. Replaces the bytes between the two ends and leaves a caret just after the
// inserted bytes; with no selection it is a plain insert at the caret.
void UITextField::ReplaceSelectionLocked(std::string_view with)
{
    std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    fieldText.replace(from, to - from, with);
    caret = anchor = from + with.size();
}

void UITextField::EditDone()
{
    DisplayChanged();
    sendActionsForControlEvents(UIControlEventEditingChanged);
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
    // Resigning the previous holder sends its EditingDidEnd before this field takes focus.
    if (auto previous = currentResponder.lock())
        previous->resignFirstResponder();
    // The editing end of the field left may disable this one (a form turning busy).
    if (!isEnabled())
        return false;
    auto self = SharedAs<UITextField>();
    currentResponder = self;
    firstResponder = true;
    DisplayChanged();
    // The delegate is held weakly; its callback runs through Dispatch after the field is already
    // first responder and before EditingDidBegin is sent.
    if (auto d = fieldDelegate.lock())
        uidetail::Dispatch("text field delegate", [&] { d->textFieldDidBeginEditing(self); });
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

// A disabled field ignores input even while it is first responder.
bool UITextField::TakesEdits() const { return isFirstResponder() && isEnabled(); }

bool UITextField::resignFirstResponder()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return false;
    firstResponder = false;
    // Cleared only if it names this field, so resigning here cannot drop another field's focus.
    if (currentResponder.lock().get() == this)
        currentResponder.reset();
    DisplayChanged();
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

void UITextField::InsertText(const std::string& typed)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Empty input does nothing, so no EditingChanged is sent.
    if (!TakesEdits() || typed.empty())
        return;
    {
        std::lock_guard lock(textLock);
        ReplaceSelectionLocked(typed);
    }
    EditDone();
}

void UITextField::DeleteBackward()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return;
    {
        std::lock_guard lock(textLock);
        if (!HasSelectionLocked()) {
            if (caret == 0)
                return;
            // With no selection the anchor moves back one character, so the replace below deletes
            // it; at the start there is nothing to delete and no event is sent.
            anchor = PreviousBoundary(fieldText, caret);
        }
        ReplaceSelectionLocked({});
    }
    EditDone();
}

void UITextField::DeleteForward()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return;
    {
        std::lock_guard lock(textLock);
        if (!HasSelectionLocked()) {
            if (caret == fieldText.size())
                return;
            // Same as DeleteBackward, but the anchor moves one character forward; at the end
            // nothing happens.
            anchor = NextBoundary(fieldText, caret);
        }
        ReplaceSelectionLocked({});
    }
    EditDone();
}

void UITextField::MoveCaret(UITextCaretMove move, bool extend)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return;
    {
        std::lock_guard lock(textLock);
        std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
        switch (move) {
        case UITextCaretMove::Left:
            // Without extend, Left on a selection collapses it to its start instead of moving;
            // otherwise the caret moves one character.
            caret = !extend && from != to ? from : PreviousBoundary(fieldText, caret);
            break;
        case UITextCaretMove::Right:
            caret = !extend && from != to ? to : NextBoundary(fieldText, caret);
            break;
        case UITextCaretMove::Home:
            caret = 0;
            break;
        case UITextCaretMove::End:
            caret = fieldText.size();
            break;
        }
        // Without extend the anchor follows the caret, leaving no selection.
        if (!extend)
            anchor = caret;
    }
    // Caret moves redisplay but send no EditingChanged.
    DisplayChanged();
}

void UITextField::SetCaretPosition(std::size_t position, bool extend)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return;
    {
        std::lock_guard lock(textLock);
        // The position is in characters; a position past the end lands at the end of the text.
        caret = ByteOffset(fieldText, position);
        if (!extend)
            anchor = caret;
    }
    DisplayChanged();
}

void UITextField::SelectAll()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return;
    {
        std::lock_guard lock(textLock);
        anchor = 0;
        caret = fieldText.size();
    }
    DisplayChanged();
}

std::optional<std::string> UITextField::CopySelection() const
{
    std::lock_guard lock(textLock);
    // Nothing is copied from a secure field or from an empty selection, so CutSelection cuts
    // nothing in those cases either.
    if (secure || anchor == caret)
        return std::nullopt;
    std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    return fieldText.substr(from, to - from);
}

std::optional<std::string> UITextField::CutSelection()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return std::nullopt;
    // CopySelection takes textLock on its own, so the delete below locks again separately.
    std::optional<std::string> cut = CopySelection();
    if (!cut)
        return std::nullopt;
    {
        std::lock_guard lock(textLock);
        ReplaceSelectionLocked({});
    }
    EditDone();
    return cut;
}

void UITextField::PressReturn()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!TakesEdits())
        return;
    // Without a delegate the field resigns on return; with one, end is reset to false, so the
    // field stays first responder unless the delegate answers true.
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
    // TouchDown is sent before the field takes focus and TouchUpInside after, so a newly sent
    // EditingDidBegin falls between them.
    sendActionsForControlEvents(UIControlEventTouchDown);
    becomeFirstResponder();
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}

} // namespace platform
