#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// The only colour space: device RGB.
class CGColorSpace { };
using CGColorSpaceRef = Ref<CGColorSpace>;
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
void CGColorSpaceRelease(CGColorSpaceRef& space);

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
};

enum CGTextEncoding : int {
    kCGEncodingMacRoman = 1,
};

enum CGTextDrawingMode : int {
    kCGTextFill = 0,
    kCGTextInvisible = 3,
};

// A drawing context over a cairo ARGB32 surface of its own. A bitmap context has its origin at
// the bottom left with y up; an image context (UIGraphicsBeginImageContext) at the top left with
// y down. Images are always drawn with their top row at the rect's larger y, so an image context
// draws them mirrored unless the caller flips its transform. The fill colour starts black, the
// stroke colour black, the line width 1. One thread at a time.
class CGContext {
public:
    enum class Origin { BottomLeft, TopLeft };

    // width and height in pixels (at most MaxImageSide); scale pixels per unit.
    CGContext(std::size_t width, std::size_t height, Origin origin, double scale = 1);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    cairo_t* Cairo() const { return cr; }
    std::size_t width() const { return pixelWidth; }
    std::size_t height() const { return pixelHeight; }
    double scale() const { return pixelScale; }
    // A copy of the pixels as they are now.
    CGImageRef MakeImage() const;

    void SetFill(const UIColor& color) { fill = color; }
    void SetStroke(const UIColor& color) { stroke = color; }
    const UIColor& Fill() const { return fill; }
    const UIColor& Stroke() const { return stroke; }

    void SelectFont(UIFontRef font) { textFont = std::move(font); }
    const UIFontRef& SelectedFont() const { return textFont; }
    void SetTextMode(CGTextDrawingMode mode) { textMode = mode; }
    CGPoint TextPosition() const { return textPosition; }
    void SetTextPosition(CGPoint p) { textPosition = p; }
    // Draws UTF-8 text with its baseline starting at the text position (in fill mode) and moves
    // the position to the end of the text; the current path is kept.
    void ShowText(std::string_view utf8);

private:
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::size_t pixelWidth;
    std::size_t pixelHeight;
    double pixelScale;
    UIColor fill = UIColor::blackColor();
    UIColor stroke = UIColor::blackColor();
    UIFontRef textFont;
    CGTextDrawingMode textMode = kCGTextFill;
    CGPoint textPosition;
};

using CGContextRef = Ref<CGContext>;

// The pixel layout is always cairo's ARGB32 whichever alpha placement is asked; the arguments are
// checked as the callers give them. Gives nothing unless bitsPerComponent is 8, bytesPerRow is 0
// or at least 4 × width, space is a colour space, bitmapInfo is premultiplied-last or -first and
// both sides are 1..MaxImageSide. The memory is the context's own (data must be null).
CGContextRef CGBitmapContextCreate(std::nullptr_t data, std::size_t width, std::size_t height,
    std::size_t bitsPerComponent, std::size_t bytesPerRow, const CGColorSpaceRef& space,
    std::uint32_t bitmapInfo);
CGImageRef CGBitmapContextCreateImage(const CGContextRef& context);
void CGContextRelease(CGContextRef& context);

// Every call below raises a used-nothing failure for a context of nothing; drawing an image of
// nothing raises the same.
void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image);
void CGContextTranslateCTM(const CGContextRef& context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(const CGContextRef& context, CGFloat sx, CGFloat sy);
void CGContextMoveToPoint(const CGContextRef& context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(const CGContextRef& context, CGFloat x, CGFloat y);
// Angles in radians from the +x axis towards +y; clockwise 0 runs towards +y.
void CGContextAddArc(const CGContextRef& context, CGFloat x, CGFloat y, CGFloat radius,
    CGFloat startAngle, CGFloat endAngle, int clockwise);
void CGContextClosePath(const CGContextRef& context);
// Intersects the clip with the current path (non-zero winding) and clears the path.
void CGContextClip(const CGContextRef& context);
void CGContextFillRect(const CGContextRef& context, CGRect rect);
void CGContextSetRGBFillColor(
    const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetRGBStrokeColor(
    const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetLineWidth(const CGContextRef& context, CGFloat width);
// Strokes and clears the current path; an empty path draws nothing.
void CGContextStrokePath(const CGContextRef& context);

// Text: a font from UIFont's name table; MacRoman bytes are converted for drawing. An unknown
// name selects no font, and text shown without a font draws nothing and does not move.
void CGContextSelectFont(
    const CGContextRef& context, std::string_view name, CGFloat size, CGTextEncoding encoding);
void CGContextSetTextDrawingMode(const CGContextRef& context, CGTextDrawingMode mode);
CGPoint CGContextGetTextPosition(const CGContextRef& context);
void CGContextSetTextPosition(const CGContextRef& context, CGFloat x, CGFloat y);
void CGContextShowText(const CGContextRef& context, std::string_view macRoman);
void CGContextShowTextAtPoint(
    const CGContextRef& context, CGFloat x, CGFloat y, std::string_view macRoman);

} // namespace platform
