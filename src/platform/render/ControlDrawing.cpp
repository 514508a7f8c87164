/*
 * These functions draw each control kind with Cairo and Pango from plain values. Shapes are built
 * from a few private helpers: a state guard, a rounded-rectangle path and a chevron stroke. Text
 * goes through `detail::CachedLayout`. The text-field helpers convert between character positions,
 * UTF-8 byte offsets and x offsets on one unwrapped line, so hit testing, caret scrolling and
 * drawing all use the same layout. Each public drawer saves Cairo state on entry and restores it
 * on exit. Disabled controls draw inside a `Faded` group.
 */
#include "platform/render/ControlDrawing.h"

#include "platform/render/TextCache.h"

#include <cairo.h>
#include <pango/pango-layout.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::render {

namespace {

    // Keeps the caller's state: every drawing function here changes only what it restores.
    class Saved {
    public:
        explicit Saved(cairo_t* cr)
            : cr(cr)
        {
            cairo_save(cr);
            // Each drawing starts on an empty path, so a path the caller had begun is not filled
            // or stroked along with it.
            cairo_new_path(cr);
        }
        ~Saved() { cairo_restore(cr); }
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;

    private:
        cairo_t* cr;
    };

    void RoundedPath(cairo_t* cr, CGRect r, double radius)
    {
        // The radius is clamped to half the shorter side and to zero or more. For example, a 40×20
        // rect with radius 15 gets radius 10 and becomes a pill.
        radius = std::max(0.0, std::min({ radius, r.size.width / 2, r.size.height / 2 }));
        double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
        constexpr double quarter = std::numbers::pi / 2;
        // A new sub-path keeps the first arc from being joined by a line to any current point. The
        // four arcs run clockwise from the top-right corner, and the line segments between them
        // form the straight edges.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - radius, y + radius, radius, -quarter, 0);
        cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, quarter);
        cairo_arc(cr, x + radius, y + h - radius, radius, quarter, 2 * quarter);
        cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
        cairo_close_path(cr);
    }

    CGRect Centered(CGRect in, double w, double h)
    {
        return CGRectMake(
            in.origin.x + (in.size.width - w) / 2, in.origin.y + (in.size.height - h) / 2, w, h);
    }

    // The tip is at (cx ± size/2, cy) and the two ends are size above and below it. For example,
    // size 5 pointing right gives (cx−2.5, cy−5), (cx+2.5, cy), (cx−2.5, cy+5). The caller sets
    // the colour; the stroke consumes the path.
    void Chevron(cairo_t* cr, double cx, double cy, double size, bool pointsRight, double width)
    {
        double dx = pointsRight ? size / 2 : -size / 2;
        cairo_move_to(cr, cx - dx, cy - size);
        cairo_line_to(cr, cx + dx, cy);
        cairo_line_to(cr, cx - dx, cy + size);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }

    constexpr double BarItemPadding = 10;
    constexpr double BarItemMinWidth = 36;

} // namespace

double RelativeLuminance(const UIColor& c)
{
    // The sRGB channel is linearised as in WCAG 2, after clamping to 0..1 so out-of-range
    // components do not give negative or oversized luminance.
    auto linear = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double ContrastRatio(const UIColor& a, const UIColor& b)
{
    double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The lighter luminance always goes on top, so the argument order does not matter. White on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

UIColor ReadableInk(const UIColor& background)
{
    // A tie goes to Ink.
    return ContrastRatio(Look::Ink(), background) >= ContrastRatio(Look::Surface(), background)
        ? Look::Ink()
        : Look::Surface();
}

void SetColor(cairo_t* cr, const UIColor& c, double alpha)
{
    // The extra alpha multiplies the colour's own alpha, so a half-transparent colour at alpha 0.5
    // paints at 0.25.
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

void FillRect(cairo_t* cr, CGRect r, const UIColor& color)
{
    // A fully transparent colour paints nothing, so the save, restore and fill are skipped.
    if (color.alpha <= 0)
        return;
    Saved keep(cr);
    SetColor(cr, color);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
}

void FillRectUncovered(cairo_t* cr, CGRect r, const UIColor& color, const cairo_region_t* covered)
{
    if (color.alpha <= 0)
        return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The pixel arithmetic below only holds when user space maps to device space by a positive
    // scale and an offset. Rotation, shear, flips, or the absence of a covered region all fall
    // back to a plain fill.
    if (!covered || cairo_region_is_empty(covered) || m.xy != 0 || m.yx != 0 || m.xx <= 0
        || m.yy <= 0)
        return FillRect(cr, r, color);
    double x0 = r.origin.x, y0 = r.origin.y;
    double x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // Only pixels the rectangle fills whole may be left out: an edge pixel blends with what is
    // under it.
    int left = int(std::ceil(x0)), top = int(std::ceil(y0));
    int right = int(std::floor(x1)), bottom = int(std::floor(y1));
    // The rectangle covers no whole device pixel, so there is nothing to leave out.
    if (right <= left || bottom <= top)
        return FillRect(cr, r, color);
    cairo_rectangle_int_t whole { left, top, right - left, bottom - top };
    cairo_region_t* holes = cairo_region_create_rectangle(&whole);
    // `holes` becomes the whole pixels of the rectangle that `covered` also has. If there are
    // none, the ordinary fill is used.
    cairo_region_intersect(holes, covered);
    if (cairo_region_is_empty(holes)) {
        cairo_region_destroy(holes);
        return FillRect(cr, r, color);
    }
    // If the rectangle lies exactly on pixel edges and `covered` takes every one of its pixels,
    // nothing at all would be painted, so the function returns without drawing.
    bool aligned = x0 == left && y0 == top && x1 == right && y1 == bottom;
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(holes, &extents);
    if (aligned && cairo_region_num_rectangles(holes) == 1 && extents.x == whole.x
        && extents.y == whole.y && extents.width == whole.width && extents.height == whole.height) {
        cairo_region_destroy(holes);
        return;
    }
    Saved keep(cr);
    // The path is built from device coordinates, so the transform is reset to identity inside the
    // saved state.
    cairo_identity_matrix(cr);
    SetColor(cr, color);
    // Under even-odd, each hole rectangle inside the outer one is left unfilled. The region's
    // rectangles do not overlap, so no hole is filled twice over.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    for (int i = 0, n = cairo_region_num_rectangles(holes); i < n; ++i) {
        cairo_rectangle_int_t hole;
        cairo_region_get_rectangle(holes, i, &hole);
        cairo_rectangle(cr, hole.x, hole.y, hole.width, hole.height);
    }
    cairo_region_destroy(holes);
    cairo_fill(cr);
}

Faded::Faded(cairo_t* cr, double alpha, std::optional<CGRect> extent)
    : cr(cr)
    , alpha(alpha)
{
    // At full opacity nothing is saved or grouped, and the destructor tests the same stored alpha
    // to skip its half.
    if (alpha >= 1)
        return;
    cairo_save(cr);
    if (extent) {
        // A group is as large as the clip: without one, the whole screen is cleared and
        // composited for a small control. Whole pixels outward, so no edge pixel is cut.
        constexpr double Margin = 2;
        double x0 = extent->origin.x - Margin, y0 = extent->origin.y - Margin;
        double x1 = x0 + extent->size.width + 2 * Margin;
        double y1 = y0 + extent->size.height + 2 * Margin;
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // The bounds are snapped outward only when there is no rotation or shear. For example, at
        // scale 1, an extent at x 10.5 with width 20 becomes 8.5..32.5 with the margin, then
        // 8..33.
        if (m.xy == 0 && m.yx == 0) {
            cairo_user_to_device(cr, &x0, &y0);
            cairo_user_to_device(cr, &x1, &y1);
            double left = std::floor(std::min(x0, x1)), right = std::ceil(std::max(x0, x1));
            double top = std::floor(std::min(y0, y1)), bottom = std::ceil(std::max(y0, y1));
            x0 = left;
            y0 = top;
            x1 = right;
            y1 = bottom;
            cairo_device_to_user(cr, &x0, &y0);
            cairo_device_to_user(cr, &x1, &y1);
        }
        cairo_new_path(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
    }
    // Everything drawn until destruction goes into this offscreen group.
    cairo_push_group(cr);
}

Faded::~Faded()
{
    if (alpha >= 1)
        return;
    // The group is composited once at alpha, and the restore then drops the clip and the group
    // source set in the constructor.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void FillRoundedRect(cairo_t* cr, CGRect r, double radius, const UIColor& color)
{
    Saved keep(cr);
    SetColor(cr, color);
    RoundedPath(cr, r, radius);
    cairo_fill(cr);
}

void StrokeRoundedRect(cairo_t* cr, CGRect r, double radius, const UIColor& color, double width)
{
    Saved keep(cr);
    SetColor(cr, color);
    // The path is inset by half the line width so the stroke lies wholly inside r.
    double half = width / 2;
    RoundedPath(cr,
        CGRectMake(
            r.origin.x + half, r.origin.y + half, r.size.width - width, r.size.height - width),
        radius);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void HairlineBottom(cairo_t* cr, CGRect r, const UIColor& color, double inset)
{
    // The start moves right by inset and the width shrinks by the same amount, so the line still
    // ends at r's right edge.
    FillRect(cr,
        CGRectMake(r.origin.x + inset, r.origin.y + r.size.height - 1, r.size.width - inset, 1),
        color);
}

void HairlineTop(cairo_t* cr, CGRect r, const UIColor& color)
{
    FillRect(cr, CGRectMake(r.origin.x, r.origin.y, r.size.width, 1), color);
}

namespace {

    // A clip on whole device pixels costs far less than one through pixels' middles; the cut
    // moves by under half a pixel. Transforms that turn clip exactly.
    void ClipToNearPixels(cairo_t* cr, CGRect r)
    {
        double x0 = r.origin.x, y0 = r.origin.y;
        double x1 = x0 + r.size.width, y1 = y0 + r.size.height;
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xy == 0 && m.yx == 0) {
            cairo_user_to_device(cr, &x0, &y0);
            cairo_user_to_device(cr, &x1, &y1);
            // Rounding snaps each edge to the nearest pixel boundary. For example, a device edge
            // at 10.4 clips at 10, and one at 10.6 clips at 11.
            x0 = std::round(x0);
            y0 = std::round(y0);
            x1 = std::round(x1);
            y1 = std::round(y1);
            cairo_device_to_user(cr, &x0, &y0);
            cairo_device_to_user(cr, &x1, &y1);
        }
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
    }

    const detail::CachedText& LayoutIn(std::string_view text, CGRect rect, const TextStyle& style)
    {
        TextLayout::Options options;
        options.width = rect.size.width;
        // A height of 0 leaves a one-line text unconstrained vertically. Multi-line text is
        // bounded by the rect's height.
        options.height = style.numberOfLines == 1 ? 0 : rect.size.height;
        options.lineBreakMode = style.lineBreak;
        options.numberOfLines = style.numberOfLines;
        return detail::CachedLayout(text, *style.font, options, style.alignment);
    }

} // namespace

TextFit FitText(std::string_view text, CGRect rect, const TextStyle& style)
{
    // Degenerate input yields a zero width and not truncated, without touching the cache.
    if (text.empty() || !style.font || rect.size.width <= 0 || rect.size.height <= 0)
        return {};
    const detail::CachedText& laid = LayoutIn(text, rect, style);
    return { laid.width, laid.ellipsized };
}

void DrawText(cairo_t* cr, std::string_view text, CGRect rect, const TextStyle& style)
{
    if (text.empty() || !style.font || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    const detail::CachedText& laid = LayoutIn(text, rect, style);
    double x = rect.origin.x;
    // A layout broken at the width aligns its own lines; a one-line text is placed here.
    if (pango_layout_get_width(laid.layout->Pango()) < 0) {
        // A single-line layout has no width, so alignment is done here. For example, centring 60
        // points of text in a 100-point rect adds 20.
        if (style.alignment == 1)
            x += (rect.size.width - laid.width) / 2;
        else if (style.alignment == 2)
            x += rect.size.width - laid.width;
    }
    // The block is centred vertically by its logical height, so text may overflow above and below
    // equally.
    double y = rect.origin.y + (rect.size.height - laid.size.height) / 2;
    Saved keep(cr);
    // Glyphs drawn at another scale may spread a little further than measured.
    constexpr double Slack = 1;
    // A clip is set only when the measured ink, widened by the slack, crosses a side of rect. Text
    // that fits draws without one.
    if (x + laid.ink.origin.x - Slack < rect.origin.x
        || y + laid.ink.origin.y - Slack < rect.origin.y
        || x + laid.ink.origin.x + laid.ink.size.width + Slack > rect.origin.x + rect.size.width
        || y + laid.ink.origin.y + laid.ink.size.height + Slack
            > rect.origin.y + rect.size.height) {
        ClipToNearPixels(cr, rect);
    }
    SetColor(cr, style.color);
    laid.layout->Draw(cr, CGPointMake(x, y));
}

double TextWidth(std::string_view text, const UIFontRef& font)
{
    if (text.empty() || !font)
        return 0;
    TextLayout::Options options;
    options.numberOfLines = 1;
    options.singleLine = true;
    return detail::CachedLayout(text, *font, options, 0).width;
}

void DrawDisclosureIndicator(cairo_t* cr, CGRect rect)
{
    Saved keep(cr);
    SetColor(cr, Look::SecondaryInk());
    Chevron(
        cr, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2, 5, true, 2);
}

void DrawDetailDisclosureButton(cairo_t* cr, CGRect rect)
{
    Saved keep(cr);
    // The disc is at most 22 points and never larger than rect's shorter side.
    double d = std::min({ 22.0, rect.size.width, rect.size.height });
    CGRect disc = Centered(rect, d, d);
    FillRoundedRect(cr, disc, d / 2, Look::Accent());
    SetColor(cr, Look::Surface());
    // The chevron is a fifth of the diameter tall and sits one point right of the disc's centre.
    Chevron(cr, disc.origin.x + d / 2 + 1, disc.origin.y + d / 2, d / 5, true, 2);
}

void DrawCheckmark(cairo_t* cr, CGRect rect)
{
    Saved keep(cr);
    double cx = rect.origin.x + rect.size.width / 2;
    double cy = rect.origin.y + rect.size.height / 2;
    SetColor(cr, Look::Accent());
    cairo_move_to(cr, cx - 7, cy);
    cairo_line_to(cr, cx - 2, cy + 5);
    cairo_line_to(cr, cx + 7, cy - 6);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void DrawDeleteControl(cairo_t* cr, CGRect rect)
{
    // The disc is at most 20 points. The bar across it is half the diameter wide and 2 points
    // high, centred on the disc.
    double d = std::min({ 20.0, rect.size.width, rect.size.height });
    CGRect disc = Centered(rect, d, d);
    FillRoundedRect(cr, disc, d / 2, Look::Destructive());
    FillRect(cr, CGRectMake(disc.origin.x + d * 0.25, disc.origin.y + d / 2 - 1, d * 0.5, 2),
        Look::Surface());
}

void DrawReorderControl(cairo_t* cr, CGRect rect)
{
    double w = std::min(18.0, rect.size.width);
    double x = rect.origin.x + (rect.size.width - w) / 2;
    double cy = rect.origin.y + rect.size.height / 2;
    // Three bars 1.5 points high are centred at cy−5, cy and cy+5, each at most 18 points wide.
    for (int i = -1; i <= 1; ++i)
        FillRect(cr, CGRectMake(x, cy + i * 5 - 0.75, w, 1.5), Look::SecondaryInk());
}

namespace {
    constexpr double ThumbRadius = 10;
}

double SliderThumbX(CGRect rect, double fraction)
{
    double left = rect.origin.x + ThumbRadius;
    // The thumb's centre travels between the rect's ends inset by ThumbRadius. For example, with
    // width 200 the span is 180, so fraction 0.5 puts it at x + 100.
    double span = std::max(0.0, rect.size.width - 2 * ThumbRadius);
    return left + std::clamp(fraction, 0.0, 1.0) * span;
}

double SliderFractionAtX(CGRect rect, double x)
{
    // This is the inverse of SliderThumbX. A rect too narrow for any travel returns 0 and avoids
    // dividing by zero or a negative span.
    double span = rect.size.width - 2 * ThumbRadius;
    if (span <= 0)
        return 0;
    return std::clamp((x - rect.origin.x - ThumbRadius) / span, 0.0, 1.0);
}

void DrawSlider(cairo_t* cr, CGRect rect, double fraction, bool enabled)
{
    Saved keep(cr);
    double alpha = enabled ? 1 : Look::DisabledAlpha;
    double cy = rect.origin.y + rect.size.height / 2;
    double thumb = SliderThumbX(rect, fraction);
    double left = rect.origin.x + ThumbRadius;
    double right = rect.origin.x + rect.size.width - ThumbRadius;
    // The fade starts after Saved, so it ends first. The group is composited before the outer
    // state is restored.
    Faded faded(cr, alpha, rect);
    FillRoundedRect(
        cr, CGRectMake(left, cy - 2, std::max(0.0, right - left), 4), 2, Look::Separator());
    FillRoundedRect(
        cr, CGRectMake(left, cy - 2, std::max(0.0, thumb - left), 4), 2, Look::Accent());
    // The thumb radius follows half the rect's height, kept between 3 and ThumbRadius.
    double r = std::min(ThumbRadius, std::max(3.0, rect.size.height / 2));
    FillRoundedRect(cr, CGRectMake(thumb - r, cy - r, 2 * r, 2 * r), r, Look::Surface());
    StrokeRoundedRect(cr, CGRectMake(thumb - r, cy - r, 2 * r, 2 * r), r, Look::Separator(), 1);
}

void DrawSwitch(cairo_t* cr, CGRect rect, bool on, bool enabled)
{
    Saved keep(cr);
    // The track is at most 28 high and 1.8 times as wide as it is high (about 50 points). The knob
    // is inset 2 points and sits at the right end when on.
    double h = std::min(rect.size.height, 28.0);
    double w = std::min(rect.size.width, h * 1.8);
    CGRect track = CGRectMake(rect.origin.x, rect.origin.y + (rect.size.height - h) / 2, w, h);
    Faded faded(cr, enabled ? 1 : Look::DisabledAlpha, rect);
    FillRoundedRect(cr, track, h / 2, on ? Look::Accent() : Look::Separator());
    double knob = h - 4;
    double kx = on ? track.origin.x + w - 2 - knob : track.origin.x + 2;
    FillRoundedRect(cr, CGRectMake(kx, track.origin.y + 2, knob, knob), knob / 2, Look::Surface());
}

void DrawActivityIndicator(cairo_t* cr, CGRect rect, double phase, bool animating)
{
    Saved keep(cr);
    double cx = rect.origin.x + rect.size.width / 2;
    double cy = rect.origin.y + rect.size.height / 2;
    double outer = std::min(rect.size.width, rect.size.height) / 2;
    double inner = outer * 0.45;
    cairo_set_line_width(cr, std::max(1.5, outer / 5));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The phase picks one of the twelve spokes to lead. For example, phase 0.25 gives lead 3.
    int lead = static_cast<int>(std::floor(phase * 12)) % 12;
    for (int i = 0; i < 12; ++i) {
        double angle = i * std::numbers::pi / 6;
        // The spokes behind the bright one fade out.
        int behind = (lead - i + 12) % 12;
        // With lead 3, spoke 3 has alpha 1, spoke 2 has 12/13, and spoke 4 (eleven behind) has
        // 2/13. A stopped indicator draws every spoke at 0.45.
        double a = animating ? 1.0 - behind / 13.0 : 0.45;
        SetColor(cr, Look::SecondaryInk(), a);
        cairo_move_to(cr, cx + std::sin(angle) * inner, cy - std::cos(angle) * inner);
        cairo_line_to(cr, cx + std::sin(angle) * outer * 0.9, cy - std::cos(angle) * outer * 0.9);
        cairo_stroke(cr);
    }
}

std::string SecureText(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so each other byte starts a code
        // point and adds one bullet. For example, "aé" gives two bullets.
        if ((c & 0xC0) != 0x80)
            out += "\u2022";
    }
    return out;
}

namespace {

    constexpr double TextFieldInset = 7;
    constexpr double CaretWidth = 1.5;

    std::string ShownText(const TextFieldLook& field)
    {
        return field.secure ? SecureText(field.text) : field.text;
    }

    // For "aéb", position 2 skips 'a' and the two bytes of 'é', giving byte 3. A position past the
    // end stops at the text's size.
    std::size_t ByteOfCharacter(std::string_view text, std::size_t position)
    {
        std::size_t at = 0;
        for (std::size_t n = 0; n < position && at < text.size(); ++n) {
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                ++at;
        }
        return at;
    }

    // This is the inverse of ByteOfCharacter. It counts lead bytes before the offset, so byte 3 of
    // "aéb" gives 2.
    std::size_t CharacterOfByte(std::string_view text, std::size_t byte)
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < byte && i < text.size(); ++i)
            n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return n;
    }

    const TextLayout& LineLayout(std::string_view shown, const UIFont& font)
    {
        TextLayout::Options options;
        options.numberOfLines = 1;
        options.singleLine = true;
        return *detail::CachedLayout(shown, font, options, 0).layout;
    }

    double LineOffset(std::string_view shown, const UIFont& font, std::size_t position)
    {
        // Empty text or position 0 is the line's start, and no layout is built.
        if (shown.empty() || position == 0)
            return 0;
        PangoRectangle at;
        pango_layout_index_to_pos(LineLayout(shown, font).Pango(),
            static_cast<int>(ByteOfCharacter(shown, position)), &at);
        // Pango reports positions in Pango units, which are scaled back to points here.
        return at.x / double(PANGO_SCALE);
    }

} // namespace

CGRect TextFieldTextRect(CGRect rect)
{
    return CGRectMake(rect.origin.x + TextFieldInset, rect.origin.y,
        std::max(0.0, rect.size.width - 2 * TextFieldInset), rect.size.height);
}

UIFontRef TextFieldFont(CGRect rect)
{
    // The font size is half the box height, kept within 9..17. For example, a 30-high field gets
    // 15 and a 44-high field gets 17.
    return UIFont::systemFontOfSize(std::clamp(rect.size.height * 0.5, 9.0, 17.0));
}

double TextFieldOffsetOf(const TextFieldLook& field, CGRect rect, std::size_t position)
{
    return LineOffset(ShownText(field), *TextFieldFont(rect), position);
}

std::size_t TextFieldPositionAt(const TextFieldLook& field, CGRect rect, double x)
{
    std::string shown = ShownText(field);
    if (shown.empty())
        return 0;
    // Converts x into the unscrolled line's coordinates: the text inset is removed and the scroll
    // is added back.
    double lineX = x - TextFieldTextRect(rect).origin.x + field.scroll;
    const TextLayout& line = LineLayout(shown, *TextFieldFont(rect));
    // Anything past the text's end maps to the position after the last character.
    if (lineX >= line.Width())
        return CharacterOfByte(shown, shown.size());
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(
        line.Pango(), static_cast<int>(std::max(0.0, lineX) * PANGO_SCALE), 0, &index, &trailing);
    // Pango gives the byte of the character under x. Trailing moves the result past it when x lies
    // in its back part.
    return CharacterOfByte(shown, static_cast<std::size_t>(index)) + trailing;
}

double TextFieldScrollShowingCaret(const TextFieldLook& field, CGRect rect)
{
    std::string shown = ShownText(field);
    UIFontRef font = TextFieldFont(rect);
    double room = TextFieldTextRect(rect).size.width;
    double caret = LineOffset(shown, *font, field.caret);
    double end = shown.empty() ? 0 : LineLayout(shown, *font).Width();
    // The scroll is first cut so no empty room is left after the text's end plus the caret. It is
    // then raised so the caret's right side fits inside.
    double scroll = std::min(field.scroll, std::max(0.0, end + CaretWidth - room));
    scroll = std::max(scroll, caret + CaretWidth - room);
    // The last clamp keeps the caret's left side visible and the scroll non-negative. For example,
    // with room 100 and the caret at 140 on a 150-wide line, the scroll becomes 41.5.
    return std::max(0.0, std::min(scroll, caret));
}

void DrawTextField(cairo_t* cr, CGRect rect, const TextFieldLook& field)
{
    Saved keep(cr);
    Faded faded(cr, field.enabled ? 1 : Look::DisabledAlpha, rect);
    FillRoundedRect(cr, rect, 5, Look::Surface());
    StrokeRoundedRect(
        cr, rect, 5, field.editing ? Look::Accent() : Look::Separator(), field.editing ? 2 : 1);
    CGRect inner = TextFieldTextRect(rect);
    UIFontRef font = TextFieldFont(rect);
    std::string shown = ShownText(field);
    double lineX = inner.origin.x - field.scroll;
    double h = font->lineHeight();
    double top = rect.origin.y + (rect.size.height - h) / 2;
    cairo_save(cr);
    // The clip widens the text room by a caret width on each side, so a caret at either end is not
    // cut off.
    cairo_rectangle(cr, inner.origin.x - CaretWidth, inner.origin.y,
        inner.size.width + 2 * CaretWidth, inner.size.height);
    cairo_clip(cr);
    // The placeholder shows only when the field is empty and not being edited.
    if (shown.empty() && field.placeholder && !field.editing) {
        DrawText(cr, *field.placeholder, inner,
            TextStyle { font, Look::Placeholder(), 0, UILineBreakModeTailTruncation, 1 });
    } else if (!shown.empty()) {
        if (field.editing && field.selectionLength > 0) {
            double from = LineOffset(shown, *font, field.selectionStart);
            double to = LineOffset(shown, *font, field.selectionStart + field.selectionLength);
            // The selection is drawn before the text, so the glyphs lie over it.
            FillRect(cr, CGRectMake(lineX + from, top, to - from, h), Look::Selection());
        }
        const TextLayout& line = LineLayout(shown, *font);
        SetColor(cr, Look::Ink());
        line.Draw(
            cr, CGPointMake(lineX, rect.origin.y + (rect.size.height - line.Size().height) / 2));
    }
    // The caret shows only while editing with no selection. For empty text it sits at the room's
    // left edge.
    if (field.editing && field.selectionLength == 0) {
        double x = lineX + LineOffset(shown, *font, field.caret);
        FillRect(cr, CGRectMake(x, top, CaretWidth, h), Look::Accent());
    }
    cairo_restore(cr);
}

UIFontRef BarTitleFont() { return UIFont::boldSystemFontOfSize(17); }
UIFontRef BarItemFont() { return UIFont::boldSystemFontOfSize(13); }

double BarButtonWidth(const BarButtonLook& item)
{
    double content = 0;
    if (item.image)
        content = item.image->size().width;
    else if (item.title)
        content = TextWidth(*item.title, BarItemFont());
    // For example, a title 10 points wide gives 30, which is raised to the 36-point minimum.
    return std::max(BarItemMinWidth, content + 2 * BarItemPadding);
}

void DrawBarButton(cairo_t* cr, CGRect rect, const BarButtonLook& item)
{
    Saved keep(cr);
    UIColor content = item.onBar ? Look::Surface() : Look::Accent();
    Faded faded(cr, item.enabled ? 1 : Look::DisabledAlpha, rect);
    // The button's box is 30 points high, centred vertically and inset 2 points on each side.
    CGRect box = CGRectMake(
        rect.origin.x + 2, rect.origin.y + (rect.size.height - 30) / 2, rect.size.width - 4, 30);
    // The done style fills the box and swaps the content colour so it reads on the fill.
    if (item.done) {
        FillRoundedRect(cr, box, 6, item.onBar ? Look::Surface() : Look::Accent());
        content = item.onBar ? Look::Accent() : Look::Surface();
    }
    if (item.image) {
        CGSize s = item.image->size();
        // Images taller than the rect less 4 points are scaled down to fit. Images are never
        // scaled up.
        double scale = s.height > rect.size.height - 4 && s.height > 0
            ? (rect.size.height - 4) / s.height
            : 1;
        item.image->DrawInRect(cr, Centered(rect, s.width * scale, s.height * scale));
    } else if (item.title) {
        DrawText(cr, *item.title, rect,
            TextStyle { BarItemFont(), content, 1, UILineBreakModeTailTruncation, 1 });
    }
}

double BackButtonWidth(std::string_view title)
{
    // 22 points for the chevron, the title, and the padding, capped at 120 points.
    return std::min(120.0, 22 + TextWidth(title, BarItemFont()) + BarItemPadding);
}

void DrawBackButton(cairo_t* cr, CGRect rect, std::string_view title)
{
    Saved keep(cr);
    SetColor(cr, Look::Surface());
    // The chevron's tip points left, 12 points in from the rect's left edge, and the title starts
    // at 22.
    Chevron(cr, rect.origin.x + 12, rect.origin.y + rect.size.height / 2, 7, false, 2.5);
    CGRect text = CGRectMake(
        rect.origin.x + 22, rect.origin.y, std::max(0.0, rect.size.width - 22), rect.size.height);
    DrawText(cr, title, text,
        TextStyle { BarItemFont(), Look::Surface(), 0, UILineBreakModeTailTruncation, 1 });
}

} // namespace platform::render
