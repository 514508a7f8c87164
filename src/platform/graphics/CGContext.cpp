/*
 * Implements the CoreGraphics-style drawing calls on top of cairo: each free function forwards its
 * arguments to the CGContext it is given, which owns a cairo image surface and a cairo_t whose
 * transform is set for its origin. Colours, the selected font, the text mode and the text position
 * live in the CGContext rather than in cairo's state, so they reach cairo only when a fill, stroke
 * or text call draws. Images leave as independent copies of the surface and come in through
 * detail::PaintSurface with a vertical flip. Paths are built directly in cairo's current path.
 */
#include "platform/graphics/CGContext.h"

#include "platform/graphics/Drawing.h"
#include "platform/graphics/ImageFormat.h"
#include "platform/graphics/TextLayout.h"

#include <cairo.h>
#include <glib.h>

#include <cassert>
#include <cstring>
#include <string>

namespace platform {

namespace {

    // Copies a UIColor's four components into cairo's source; called just before each fill, stroke
    // or text draw because the context keeps its colours outside cairo.
    void SetSource(cairo_t* cr, const UIColor& color)
    {
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    }

    // Converts MacRoman bytes to UTF-8 with g_convert; the length comes from written rather than a
    // terminator search, so the result holds exactly the converted bytes.
    std::string FromMacRoman(std::string_view text)
    {
        gsize written = 0;
        gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8",
            "MACINTOSH", nullptr, &written, nullptr);
        if (!converted) {
            // Every byte has a MacRoman character, so this only happens without iconv support.
            gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
            // The fallback keeps ASCII as it is and replaces invalid UTF-8 sequences, so non-ASCII
            // bytes become replacement characters instead of failing the call.
            std::string result(valid);
            g_free(valid);
            return result;
        }
        std::string result(converted, written);
        g_free(converted);
        return result;
    }

} // namespace

CGContext::CGContext(std::size_t width, std::size_t height, Origin origin, double scale)
    : pixelWidth(width)
    , pixelHeight(height)
    , pixelScale(scale)
{
    // The makers check these bounds first (CGBitmapContextCreate tests the same ones); the assert
    // restates the rule in debug builds.
    assert(width >= 1 && height >= 1 && width <= MaxImageSide && height <= MaxImageSide && scale > 0
        && "context size checked by its maker");
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    cr = cairo_create(surface);
    // A bottom-left origin maps user y to height − scale·y. With height 100 at scale 1, y 0 is the
    // bottom edge and y 100 the top. The translation is in pixels, applied before the scale.
    if (origin == Origin::BottomLeft) {
        cairo_translate(cr, 0, double(height));
        cairo_scale(cr, scale, -scale);
    } else {
        cairo_scale(cr, scale, scale);
    }
    // Starting line width of 1 user unit, matching the class's stated defaults.
    cairo_set_line_width(cr, 1);
}

CGContext::~CGContext()
{
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

CGImageRef CGContext::MakeImage() const
{
    // Flushes pending drawing into pixel memory, then copies it byte for byte into a new surface
    // of the same size, so the image stays fixed while the context keeps drawing.
    cairo_surface_flush(surface);
    cairo_surface_t* copy
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixelWidth), int(pixelHeight));
    cairo_surface_flush(copy);
    const int stride = cairo_image_surface_get_stride(surface);
    assert(stride == cairo_image_surface_get_stride(copy) && "same format and width, same stride");
    std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(surface),
        std::size_t(stride) * pixelHeight);
    // Tells cairo the copy's memory was written directly, before CGImage takes ownership of it.
    cairo_surface_mark_dirty(copy);
    return CGImageRef(std::make_shared<CGImage>(copy));
}

void CGContext::ShowText(std::string_view utf8)
{
    // With no font nothing is drawn and the text position stays where it is.
    if (textFont.IsNothing())
        return;
    TextLayout::Options options;
    options.singleLine = true;
    const TextLayout layout(utf8, *textFont, options);
    // Only fill mode draws; invisible mode still lays the text out, so the position still advances
    // by its width.
    if (textMode == kCGTextFill) {
        cairo_save(cr);
        cairo_translate(cr, textPosition.x, textPosition.y);
        // Glyphs stand upright towards larger y, whatever way the context's y runs.
        cairo_scale(cr, 1, -1);
        SetSource(cr, fill);
        // Offsetting by the layout's baseline puts the baseline, not the layout's top, at the text
        // position.
        layout.Draw(cr, { 0, -layout.Baseline() });
        cairo_restore(cr);
    }
    textPosition.x += layout.Width();
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return CGColorSpaceRef(std::make_shared<CGColorSpace>());
}

// Drops only the caller's reference; the object goes when no other Ref holds it.
void CGColorSpaceRelease(CGColorSpaceRef& space) { space = nullptr; }

CGContextRef CGBitmapContextCreate(std::nullptr_t, std::size_t width, std::size_t height,
    std::size_t bitsPerComponent, std::size_t bytesPerRow, const CGColorSpaceRef& space,
    std::uint32_t bitmapInfo)
{
    if (bitsPerComponent != 8 || space.IsNothing())
        return nullptr;
    // Alpha placement only gates the call: the surface is ARGB32 either way.
    if (bitmapInfo != kCGImageAlphaPremultipliedLast
        && bitmapInfo != kCGImageAlphaPremultipliedFirst)
        return nullptr;
    if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide)
        return nullptr;
    // bytesPerRow 0 lets the context choose; any other value must cover 4 bytes per pixel, so
    // width 100 needs at least 400. The context uses its own stride regardless.
    if (bytesPerRow != 0 && bytesPerRow < 4 * width)
        return nullptr;
    // Bitmap contexts are always bottom-left, y up, at scale 1.
    return CGContextRef(std::make_shared<CGContext>(width, height, CGContext::Origin::BottomLeft));
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& context) { return context->MakeImage(); }

void CGContextRelease(CGContextRef& context) { context = nullptr; }

void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image)
{
    cairo_t* cr = context->Cairo();
    const CGImage& bitmap = *image;
    // The image's top row goes to the rect's larger y.
    cairo_save(cr);
    // PaintSurface puts the source's top row at the target's smaller y, so translating to the
    // rect's top edge and flipping lands it at the larger y: rect (10, 20, 30, 40) sends image row
    // 0 to y 60 and the last row to y 20.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    cairo_scale(cr, 1, -1);
    // The whole image is stretched over the rect at full opacity; a rect with zero or negative
    // width or height draws nothing.
    detail::PaintSurface(cr, bitmap.Surface(),
        CGRectMake(0, 0, double(bitmap.width()), double(bitmap.height())),
        CGRectMake(0, 0, rect.size.width, rect.size.height), 1);
    cairo_restore(cr);
}

void CGContextTranslateCTM(const CGContextRef& context, CGFloat tx, CGFloat ty)
{
    cairo_translate(context->Cairo(), tx, ty);
}

void CGContextScaleCTM(const CGContextRef& context, CGFloat sx, CGFloat sy)
{
    cairo_scale(context->Cairo(), sx, sy);
}

void CGContextMoveToPoint(const CGContextRef& context, CGFloat x, CGFloat y)
{
    cairo_move_to(context->Cairo(), x, y);
}

void CGContextAddLineToPoint(const CGContextRef& context, CGFloat x, CGFloat y)
{
    cairo_t* cr = context->Cairo();
    // A line with no current point starts the path at that point instead of drawing.
    if (!cairo_has_current_point(cr)) {
        cairo_move_to(cr, x, y);
        return;
    }
    cairo_line_to(cr, x, y);
}

void CGContextAddArc(const CGContextRef& context, CGFloat x, CGFloat y, CGFloat radius,
    CGFloat startAngle, CGFloat endAngle, int clockwise)
{
    // cairo_arc sweeps by increasing angle, from +x towards +y; cairo_arc_negative sweeps by
    // decreasing angle. Either adds a line from an existing current point to the arc's start.
    if (clockwise)
        cairo_arc_negative(context->Cairo(), x, y, radius, startAngle, endAngle);
    else
        cairo_arc(context->Cairo(), x, y, radius, startAngle, endAngle);
}

void CGContextClosePath(const CGContextRef& context) { cairo_close_path(context->Cairo()); }

void CGContextClip(const CGContextRef& context)
{
    // The rule is set on the cairo state so the clip uses non-zero winding; it stays set for later
    // fills.
    cairo_set_fill_rule(context->Cairo(), CAIRO_FILL_RULE_WINDING);
    cairo_clip(context->Cairo());
}

void CGContextFillRect(const CGContextRef& context, CGRect rect)
{
    cairo_t* cr = context->Cairo();
    // KeepPath restores the caller's path afterwards, and new_path keeps that path out of the
    // rectangle, since cairo_fill consumes whatever path is current.
    detail::KeepPath keep(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    SetSource(cr, context->Fill());
    cairo_fill(cr);
}

void CGContextSetRGBFillColor(
    const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    context->SetFill(UIColor::colorWithRed(red, green, blue, alpha));
}

void CGContextSetRGBStrokeColor(
    const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    context->SetStroke(UIColor::colorWithRed(red, green, blue, alpha));
}

void CGContextSetLineWidth(const CGContextRef& context, CGFloat width)
{
    cairo_set_line_width(context->Cairo(), width);
}

void CGContextStrokePath(const CGContextRef& context)
{
    cairo_t* cr = context->Cairo();
    // The colour is applied at stroke time, so a colour set after the path was built still takes
    // effect.
    SetSource(cr, context->Stroke());
    cairo_stroke(cr);
}

void CGContextSelectFont(
    const CGContextRef& context, std::string_view name, CGFloat size, CGTextEncoding)
{
    // The encoding argument is ignored: the show-text calls always treat their bytes as MacRoman.
    context->SelectFont(UIFont::fontWithName(name, size));
}

void CGContextSetTextDrawingMode(const CGContextRef& context, CGTextDrawingMode mode)
{
    context->SetTextMode(mode);
}

CGPoint CGContextGetTextPosition(const CGContextRef& context) { return context->TextPosition(); }

void CGContextSetTextPosition(const CGContextRef& context, CGFloat x, CGFloat y)
{
    context->SetTextPosition({ x, y });
}

void CGContextShowText(const CGContextRef& context, std::string_view macRoman)
{
    context->ShowText(FromMacRoman(macRoman));
}

void CGContextShowTextAtPoint(
    const CGContextRef& context, CGFloat x, CGFloat y, std::string_view macRoman)
{
    // The position is set first so the text starts at (x, y) and the position ends after the text.
    context->SetTextPosition({ x, y });
    context->ShowText(FromMacRoman(macRoman));
}

} // namespace platform
