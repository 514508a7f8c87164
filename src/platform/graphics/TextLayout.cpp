/*
 * Builds one pango layout for a text and font, applies the width, line and height limits, and
 * answers measurements and draws from that same layout. The constructor chooses wrapping and
 * ellipsizing. KeptLines works out how many lines survive both the line limit and the height
 * limit, and Width, Size and Draw each walk only those lines with a line iterator. Draw matches
 * the context to the cairo target again only when the transform or the target's font options
 * differ from the last draw, which it caches in drawnTransform and drawnOptions.
 */
#include "platform/graphics/TextLayout.h"

#include "platform/graphics/Drawing.h"
#include "platform/graphics/PangoSetup.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace platform {

namespace {

    bool Bounded(double extent)
    {
        return std::isfinite(extent) && extent > 0 && extent <= UnboundedTextExtent;
    }

    // Converts points to pango units, rounding to the nearest unit rather than truncating.
    int ToPango(double extent) { return static_cast<int>(std::lround(extent * PANGO_SCALE)); }

    double FromPango(int units) { return units / double(PANGO_SCALE); }

    // Lines a little taller than the limit because of rounding still count as fitting.
    constexpr double FitSlack = 1e-6;

} // namespace

TextLayout::TextLayout(std::string_view text, const UIFont& font, const Options& options)
{
    context = detail::NewTextContext();
    layout = pango_layout_new(context);
    PangoFontDescription* description = detail::NewFontDescription(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);

    // Invalid UTF-8 becomes replacement characters; the returned copy ends in a NUL, which is why
    // the length passed next is -1.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);

    const bool oneLine = options.singleLine || options.numberOfLines == 1;
    const bool truncate = options.lineBreakMode == UILineBreakModeTailTruncation;
    if (options.singleLine)
        pango_layout_set_single_paragraph_mode(layout, TRUE);

    // A width is set only when lines may break or one line must be ellipsized, so one-line text
    // without truncation keeps its natural length.
    if (Bounded(options.width) && (!oneLine || truncate)) {
        pango_layout_set_width(layout, ToPango(options.width));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }

    if (oneLine) {
        if (truncate)
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // One-line layouts rely on linesLimit 1 alone; any height passed in is ignored.
        heightLimit = 0;
        linesLimit = 1;
        return;
    }

    linesLimit = std::max(0, options.numberOfLines);
    heightLimit = Bounded(options.height) ? options.height : 0;
    if (truncate && Bounded(options.width)) {
        if (linesLimit > 0) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            // A negative height asks pango for at most that many lines, ellipsizing the last;
            // numberOfLines 3 gives -3.
            pango_layout_set_height(layout, -linesLimit);
        } else if (heightLimit > 0) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            // FitSlack lets a line whose bottom passes the limit only by rounding still fit, the
            // same tolerance KeptLines uses.
            pango_layout_set_height(layout, ToPango(heightLimit + FitSlack));
        }
    }
}

TextLayout::~TextLayout()
{
    if (drawnOptions)
        cairo_font_options_destroy(drawnOptions);
    g_object_unref(layout);
    g_object_unref(context);
}

int TextLayout::LineCount() const { return pango_layout_get_line_count(layout); }

int TextLayout::KeptLines() const
{
    // A paragraph per line feed can still give several lines in one-line mode; only the first
    // one counts there.
    const int count = LineCount();
    // For example, 5 laid-out lines with numberOfLines 3 keep 3, and the height check below may
    // cut more.
    int kept = linesLimit > 0 ? std::min(count, linesLimit) : count;
    if (heightLimit <= 0)
        return kept;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int fitting = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        if (fitting > 0 && FromPango(logical.y + logical.height) > heightLimit + FitSlack)
            break;
        ++fitting;
    } while (fitting < kept && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return std::min(kept, std::max(fitting, 1));
}

double TextLayout::Width() const
{
    const int kept = KeptLines();
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int widest = 0;
    int line = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        // Adding logical.x counts a line's offset from the layout's left edge as part of its
        // width.
        widest = std::max(widest, logical.x + logical.width);
    } while (++line < kept && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return FromPango(widest);
}

CGSize TextLayout::Size() const
{
    const int kept = KeptLines();
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int bottom = 0;
    int line = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        // The height is the bottom of the last kept line; lines after it are laid out but not
        // measured.
        bottom = logical.y + logical.height;
    } while (++line < kept && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // Subtracting FitSlack before ceil keeps a width of 40.0000001 at 40 rather than 41.
    return { std::ceil(Width() - FitSlack), std::ceil(FromPango(bottom) - FitSlack) };
}

double TextLayout::Baseline() const { return FromPango(pango_layout_get_baseline(layout)); }

void TextLayout::Draw(cairo_t* cr, CGPoint topLeft) const
{
    // Text never becomes part of the caller's path.
    detail::KeepPath keep(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Only the linear part of the matrix is compared, so moving the text without scaling it does
    // not lay it out again.
    const double transform[4] = { matrix.xx, matrix.yx, matrix.xy, matrix.yy };
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    if (!drawnOptions || !cairo_font_options_equal(options, drawnOptions)
        || !std::equal(std::begin(transform), std::end(transform), std::begin(drawnTransform))) {
        // Matching again marks the layout changed and lays it out anew, so this runs only when the
        // options or the scaling differ.
        pango_cairo_update_layout(cr, layout);
        std::copy(std::begin(transform), std::end(transform), std::begin(drawnTransform));
        // The new options move into drawnOptions and the old ones into options, so the destroy
        // below frees whichever set is no longer cached.
        std::swap(options, drawnOptions);
    }
    if (options)
        cairo_font_options_destroy(options);
    const int kept = KeptLines();
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int line = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        // Each line is placed at its own baseline, because pango_cairo_show_layout_line draws from
        // the current point on the baseline.
        cairo_move_to(cr, topLeft.x + FromPango(logical.x),
            topLeft.y + FromPango(pango_layout_iter_get_baseline(iter)));
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
    } while (++line < kept && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

} // namespace platform
