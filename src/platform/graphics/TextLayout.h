#pragma once

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIFont.h"

#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;

namespace platform {

// One laid-out text: what the measuring functions measure and what the window draws, so both
// agree to the unit. Each layout has its own pango context at 72 dpi with metric hinting off and
// glyph positions unrounded, so drawing it under a scaled transform does not change its size.
// Use a layout on one thread at a time.
class TextLayout {
public:
    struct Options {
        // Break lines at this width; unbounded when not finite, not above zero or above
        // UnboundedTextExtent.
        double width = 0;
        // Keep as many lines as fit in this height (at least one); unbounded like width.
        double height = 0;
        UILineBreakMode lineBreakMode = UILineBreakModeWordWrap;
        // 0: no limit. With 1, or with singleLine, the text is one line: it is not broken at
        // the width, and tail truncation ends it with an ellipsis where it passes the width.
        int numberOfLines = 0;
        // A line feed is a glyph, not a break (one-line measuring).
        bool singleLine = false;
    };

    TextLayout(std::string_view text, const UIFont& font, const Options& options);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The logical size rounded up to whole points, after the height limit.
    CGSize Size() const;
    // The unrounded width of the widest kept line (the advance of one-line text).
    double Width() const;
    // From the top of the layout to the first baseline.
    double Baseline() const;
    int LineCount() const;

    // Fills the kept lines with cr's current source, the layout's top left at topLeft in cr's
    // user space (y down). cr's transform may scale; the layout keeps its size.
    void Draw(cairo_t* cr, CGPoint topLeft) const;

    PangoLayout* Pango() const { return layout; }

private:
    int KeptLines() const;

    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    double heightLimit = 0; // 0: unbounded
    int linesLimit = 0; // 0: unbounded
    // What the context was last matched to for drawing: the transform without its offset and
    // the target's font options. Matching it again marks the layout changed, which lays it out
    // anew, so that is done only when one of them differs.
    mutable double drawnTransform[4] = { 0, 0, 0, 0 };
    mutable cairo_font_options_t* drawnOptions = nullptr;
};

} // namespace platform
