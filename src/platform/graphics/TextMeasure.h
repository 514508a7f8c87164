#pragma once

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIFont.h"

#include <optional>
#include <string_view>

namespace platform {

enum UILineBreakMode : int {
    UILineBreakModeWordWrap = 0,
    UILineBreakModeTailTruncation = 4,
};

// A width or height above this, or one that is not finite or not above zero, is unbounded.
inline constexpr double UnboundedTextExtent = 1e6;

// Text measuring with pango at 72 dpi, metric hinting off and unrounded glyph positions, so a
// size measured headless is the size the window draws (see TextLayout). Sizes are rounded up to
// whole points. Texts are UTF-8; invalid bytes are measured as replacement characters. Any
// thread.
//
// A text of nothing or a font of nothing raises an argument-none failure.

// One line, no wrapping; a line feed is measured as a glyph, not as a break.
CGSize sizeWithFont(std::optional<std::string_view> text, const UIFontRef& font);

// Lines broken at words to fit size.width (a word longer than the width breaks inside it); as
// many lines as fit in size.height (at least one). Tail truncation ends the last line that fits
// with an ellipsis when text is left over.
CGSize sizeWithFont(std::optional<std::string_view> text, const UIFontRef& font,
    CGSize constrainedToSize, UILineBreakMode lineBreakMode);

// What a label's sizeThatFits: answers. One line (numberOfLines 1) is the natural size of the
// text, whatever size asks; otherwise the text is broken at size.width and limited to
// numberOfLines lines (0: no limit) and to size.height. An empty text is (0, 0).
CGSize LabelSizeThatFits(std::optional<std::string_view> text, const UIFontRef& font,
    UILineBreakMode lineBreakMode, int numberOfLines, CGSize size);

} // namespace platform
