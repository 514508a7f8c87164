#pragma once

#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIView.h"

#include <optional>
#include <string>

namespace platform {

enum UITextAlignment : int {
    UITextAlignmentLeft = 0,
    UITextAlignmentCenter = 1,
    UITextAlignmentRight = 2,
};

// A text in a font and colour. Labels also serve as dimming overlays (a background colour and
// no text).
class UILabel : public UIView {
    CALYXO_OBJECT
public:
    UILabel();
    explicit UILabel(CGRect frame);

    const std::optional<std::string>& text() const { return labelText; }
    void setText(std::optional<std::string> text);
    const UIColor& textColor() const { return color; }
    void setTextColor(const UIColor& color);
    // The system font at 17 points until set.
    const UIFontRef& font() const { return labelFont; }
    void setFont(UIFontRef font);
    UITextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(UITextAlignment alignment);
    UILineBreakMode lineBreakMode() const { return lineBreak; }
    void setLineBreakMode(UILineBreakMode mode);
    // 0: as many lines as the frame holds.
    int numberOfLines() const { return lines; }
    void setNumberOfLines(int lines);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool on);

    // The text's size in the label's font and line settings, broken at size.width when the label
    // has more than one line. An empty or missing text is (0, 0).
    CGSize sizeThatFits(CGSize size) const override;

    std::optional<std::string> DisplayedText() const override { return labelText; }

private:
    std::optional<std::string> labelText;
    UIColor color = UIColor::blackColor();
    UIFontRef labelFont;
    UITextAlignment alignment = UITextAlignmentLeft;
    UILineBreakMode lineBreak = UILineBreakModeTailTruncation;
    int lines = 1;
    bool adjustsFontSize = false;
};

} // namespace platform
