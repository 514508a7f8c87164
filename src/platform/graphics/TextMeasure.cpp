/*
 * Checks the text and font, turns each measuring request into TextLayout options and returns the
 * layout's rounded size. The three entry points differ only in the options they set.
 */
#include "platform/graphics/TextMeasure.h"

#include "platform/foundation/Failure.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {

    void CheckArguments(const std::optional<std::string_view>& text, const UIFontRef& font)
    {
        if (!text)
            throw Failure(FailureKind::ArgumentNone, "text to measure is nothing");
        if (font.IsNothing())
            throw Failure(FailureKind::ArgumentNone, "font to measure with is nothing");
    }

} // namespace

CGSize sizeWithFont(std::optional<std::string_view> text, const UIFontRef& font)
{
    CheckArguments(text, font);
    TextLayout::Options options;
    options.singleLine = true;
    // singleLine keeps line feeds as glyphs, and no width is set, so the text never wraps.
    return TextLayout(*text, *font, options).Size();
}

CGSize sizeWithFont(std::optional<std::string_view> text, const UIFontRef& font,
    CGSize constrainedToSize, UILineBreakMode lineBreakMode)
{
    CheckArguments(text, font);
    TextLayout::Options options;
    // Widths and heights that are zero, not finite or above UnboundedTextExtent leave that side
    // unbounded inside TextLayout.
    options.width = constrainedToSize.width;
    options.height = constrainedToSize.height;
    options.lineBreakMode = lineBreakMode;
    return TextLayout(*text, *font, options).Size();
}

CGSize LabelSizeThatFits(std::optional<std::string_view> text, const UIFontRef& font,
    UILineBreakMode lineBreakMode, int numberOfLines, CGSize size)
{
    CheckArguments(text, font);
    // An empty text is answered before any layout is built.
    if (text->empty())
        return { 0, 0 };
    TextLayout::Options options;
    options.lineBreakMode = lineBreakMode;
    options.numberOfLines = numberOfLines;
    // With one line the asked size is ignored, so the label reports the text's natural width and
    // height.
    if (numberOfLines != 1) {
        options.width = size.width;
        options.height = size.height;
    }
    return TextLayout(*text, *font, options).Size();
}

} // namespace platform
