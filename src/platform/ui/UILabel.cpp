/*
 * Holds a label's text and drawing settings. Each setter runs on the main thread, returns early on
 * an unchanged value, and otherwise marks the display changed, plus the content when the setting
 * feeds measuring (text, font, line count). sizeThatFits hands the text, font, line-break mode and
 * line count to LabelSizeThatFits.
 */
#include "platform/ui/UILabel.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

namespace {
    // Point size of the system font used by both constructors and by setFont when it is given
    // nothing.
    constexpr double DefaultLabelFontSize = 17;
}

const ClassInfo& UILabel::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UILabel, UIView>("UILabel").Register();
    return info;
}

UILabel::UILabel()
    : labelFont(UIFont::systemFontOfSize(DefaultLabelFontSize))
{
}

UILabel::UILabel(CGRect frame)
    : UIView(frame)
    , labelFont(UIFont::systemFontOfSize(DefaultLabelFontSize))
{
}

void UILabel::setText(std::optional<std::string> text)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (text == labelText)
        return;
    labelText = std::move(text);
    DisplayChanged();
    ContentChanged();
}

void UILabel::setTextColor(const UIColor& value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == color)
        return;
    color = value;
    // Colour does not feed sizeThatFits, so only the display is marked changed.
    DisplayChanged();
}

void UILabel::setFont(UIFontRef font)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (font == labelFont)
        return;
    // A label always has a font to measure and draw with; nothing puts back the system font.
    labelFont = font ? std::move(font) : UIFont::systemFontOfSize(DefaultLabelFontSize);
    DisplayChanged();
    ContentChanged();
}

void UILabel::setTextAlignment(UITextAlignment value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == alignment)
        return;
    alignment = value;
    DisplayChanged();
}

void UILabel::setLineBreakMode(UILineBreakMode mode)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (mode == lineBreak)
        return;
    lineBreak = mode;
    DisplayChanged();
}

void UILabel::setNumberOfLines(int value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Negative counts throw before anything changes, so lines never drops below zero.
    if (value < 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "a label has zero or more lines");
    if (value == lines)
        return;
    lines = value;
    DisplayChanged();
    ContentChanged();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool on)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (on == adjustsFontSize)
        return;
    adjustsFontSize = on;
    DisplayChanged();
}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    // A missing text and an empty string both give (0, 0) without calling the measurer.
    if (!labelText || labelText->empty())
        return CGSize {};
    return LabelSizeThatFits(*labelText, labelFont, lineBreak, lines, size);
}

} // namespace platform
