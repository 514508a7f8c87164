/*
 * Drives the bitmap-context and image-context drawing calls on generated quadrant fixtures and
 * checks the results through CGImage::PixelAt. PixelAt's row 0 is the top of the picture, while
 * drawing coordinates have y running up from the bottom. Bitmap makes 8-bit RGBA contexts with
 * rows of 4 bytes per pixel, and SamePixels compares regions of two bitmaps. The tests cover
 * copying and stretching images, argument checks, clipping with arcs, measuring and drawing text,
 * the current path surviving fills and image draws, flipped thumbnails, contexts nested per thread
 * and stretchable caps.
 */
#include "GraphicsTestSupport.h"

#include "platform/foundation/Failure.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageFormat.h"
#include "platform/graphics/NSBundle.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

    using graphics_test::FixturePath;
    using graphics_test::Quadrant;
    using graphics_test::QuadrantOf;
    using graphics_test::Split;

    // The 48x43 PNG fixture, red at top left, green at top right, blue at bottom left and yellow
    // at bottom right.
    UIImageRef Quadrants48x43()
    {
        return UIImage::imageWithContentsOfFile(FixturePath("quadrants-48x43.png"));
    }

    // Returns a null context when CGBitmapContextCreate refuses the arguments; the helper releases
    // its own reference to the colour space either way.
    CGContextRef Bitmap(
        std::size_t width, std::size_t height, std::uint32_t alpha = kCGImageAlphaPremultipliedLast)
    {
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        CGContextRef context
            = CGBitmapContextCreate(nullptr, width, height, 8, 4 * width, space, alpha);
        CGColorSpaceRelease(space);
        return context;
    }

    // Compares a w by h region of a at (ax, ay) with a region of the same size in b at (bx, by),
    // stopping at the first pixel that differs. A w of 0 means all of a from its origin, with h
    // taken from a as well. Both regions must lie inside their images.
    bool SamePixels(const CGImageRef& a, const CGImageRef& b, std::size_t ax = 0,
        std::size_t ay = 0, std::size_t bx = 0, std::size_t by = 0, std::size_t w = 0,
        std::size_t h = 0)
    {
        if (w == 0) {
            w = a->width();
            h = a->height();
        }
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                if (a->PixelAt(ax + x, ay + y) != b->PixelAt(bx + x, by + y))
                    return false;
        return true;
    }

    TEST(BitmapContext, DrawingAnImageIntoAFullContextGivesTheSamePictureTopRowOnTop)
    {
        const UIImageRef source = Quadrants48x43();
        ASSERT_TRUE(source);
        // Both premultiplied layouts, alpha last and alpha first, must give the same pixels as the
        // source.
        for (std::uint32_t alpha :
            { kCGImageAlphaPremultipliedLast, kCGImageAlphaPremultipliedFirst }) {
            CGContextRef context = Bitmap(48, 43, alpha);
            ASSERT_TRUE(context);
            CGContextDrawImage(context, CGRectMake(0, 0, 48, 43), source->CGImage());
            const CGImageRef result = CGBitmapContextCreateImage(context);
            CGContextRelease(context);
            EXPECT_EQ(result->width(), 48u);
            EXPECT_EQ(result->height(), 43u);
            EXPECT_TRUE(SamePixels(result, source->CGImage())) << alpha;
            // Pixel (0,0) is red, so the picture's top row is read back first.
            EXPECT_EQ(QuadrantOf(result->PixelAt(0, 0)), Quadrant::Red);
        }
    }

    TEST(BitmapContext, ALargeImageIsStretchedToFillTheContext)
    {
        const UIImageRef cover
            = UIImage::imageWithContentsOfFile(FixturePath("quadrants-500x300.jpg"));
        ASSERT_TRUE(cover);
        CGContextRef context = Bitmap(74, 74);
        // The 500x300 cover is drawn into a 74x74 rect, so its width and height shrink by
        // different amounts.
        CGContextDrawImage(context, CGRectMake(0, 0, 74, 74), cover->CGImage());
        const UIImageRef scaled = UIImage::imageWithCGImage(CGBitmapContextCreateImage(context));
        EXPECT_EQ(scaled->size(), CGSizeMake(74, 74));
        const CGImageRef pixels = scaled->CGImage();
        // Every pixel is opaque, which shows the image covered the whole context with no gap at
        // any edge.
        for (std::size_t y = 0; y < 74; ++y)
            for (std::size_t x = 0; x < 74; ++x)
                ASSERT_EQ(Split(pixels->PixelAt(x, y)).a, 255) << x << "," << y;
        // Stretched, not cropped: each quadrant keeps its corner.
        EXPECT_EQ(QuadrantOf(pixels->PixelAt(3, 3)), Quadrant::Red);
        EXPECT_EQ(QuadrantOf(pixels->PixelAt(70, 3)), Quadrant::Green);
        EXPECT_EQ(QuadrantOf(pixels->PixelAt(3, 70)), Quadrant::Blue);
        EXPECT_EQ(QuadrantOf(pixels->PixelAt(70, 70)), Quadrant::Yellow);
    }

    TEST(BitmapContext, ArgumentsAreCheckedAsCallersGiveThem)
    {
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        struct Case {
            std::size_t width, height, bits, row;
            std::uint32_t alpha;
            bool made;
        };
        // 228 is 57 pixels of 4 bytes, so 227 makes a row too short, while a row of 0 is accepted
        // and lets the context choose its own. Only 8 bits per component and the two premultiplied
        // layouts are accepted, and a side of zero or one above MaxImageSide is refused.
        const Case cases[] = {
            { 57, 57, 8, 228, kCGImageAlphaPremultipliedLast, true },
            { 48, 43, 8, 0, kCGImageAlphaPremultipliedFirst, true },
            { 57, 57, 8, 227, kCGImageAlphaPremultipliedLast, false },
            { 57, 57, 16, 456, kCGImageAlphaPremultipliedLast, false },
            { 57, 57, 8, 228, 0, false },
            { 57, 57, 8, 228, 5, false },
            { 0, 57, 8, 0, kCGImageAlphaPremultipliedLast, false },
            { MaxImageSide + 1, 1, 8, 0, kCGImageAlphaPremultipliedLast, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(bool(CGBitmapContextCreate(
                          nullptr, c.width, c.height, c.bits, c.row, space, c.alpha)),
                c.made)
                << c.width << "x" << c.height << " bits " << c.bits << " row " << c.row << " alpha "
                << c.alpha;
        // A null colour space is refused too.
        EXPECT_FALSE(CGBitmapContextCreate(
            nullptr, 8, 8, 8, 0, CGColorSpaceRef(), kCGImageAlphaPremultipliedLast));
        try {
            // Drawing into a null context throws a Failure of kind UsedNothing instead of doing
            // nothing.
            CGContextFillRect(CGContextRef(), CGRectMake(0, 0, 1, 1));
            ADD_FAILURE() << "drawing into nothing succeeded";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::UsedNothing);
        }
    }

    // The thumbnail's clip: a rectangle whose left corners are quarter circles, y up.
    TEST(BitmapContext, OriginIsBottomLeftAndArcsClip)
    {
        CGContextRef context = Bitmap(48, 43, kCGImageAlphaPremultipliedFirst);
        // The path starts at (0,10), and the arc around (10,10) runs from angle pi to 3pi/2,
        // ending at (10,0). That puts the rounded corner at y 0, the bottom left with y up, and
        // the lines then close the rectangle through three square corners.
        CGContextMoveToPoint(context, 0, 10);
        CGContextAddArc(context, 10, 10, 10, M_PI, 3 * M_PI / 2, 0);
        CGContextAddLineToPoint(context, 48, 0);
        CGContextAddLineToPoint(context, 48, 43);
        CGContextAddLineToPoint(context, 0, 43);
        CGContextClip(context);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 48, 43));
        CGContextSetRGBFillColor(context, 0, 0, 1, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 10, 5)); // bottom left, inside the round corner
        const CGImageRef image = CGBitmapContextCreateImage(context);
        // Drawing y 0 is image row 42, so (0,42) is the cut corner and (0,0) is the top-left
        // corner at drawing y 43.
        EXPECT_EQ(Split(image->PixelAt(0, 42)).a, 0) << "bottom-left corner is cut";
        EXPECT_EQ(Split(image->PixelAt(0, 0)).a, 255) << "top-left corner is square";
        EXPECT_EQ(Split(image->PixelAt(47, 42)).a, 255) << "bottom-right corner is square";
        EXPECT_EQ(QuadrantOf(image->PixelAt(24, 20)), Quadrant::Red);
        // Pixel (9,40) is centred near drawing y 2.5, inside the 10x5 blue fill and just inside
        // the arc.
        EXPECT_EQ(QuadrantOf(image->PixelAt(9, 40)), Quadrant::Blue)
            << "y runs up from the bottom row";
    }

    TEST(BitmapContext, InvisibleTextMeasuresFilledTextDraws)
    {
        CGContextRef context = Bitmap(57, 57);
        CGContextSelectFont(context, "DejaVu Sans", 10, kCGEncodingMacRoman);
        // Invisible mode advances the text position without marking pixels, which lets the test
        // measure text.
        CGContextSetTextDrawingMode(context, kCGTextInvisible);
        CGContextShowTextAtPoint(context, 0, 0, "ABC");
        const double small = CGContextGetTextPosition(context).x;
        const CGImageRef untouched = CGBitmapContextCreateImage(context);
        for (std::size_t y = 0; y < 57; ++y)
            for (std::size_t x = 0; x < 57; ++x)
                ASSERT_EQ(untouched->PixelAt(x, y), 0u)
                    << "invisible text drew at " << x << "," << y;
        // small is the advance of "ABC" at 10 points, starting from x 0.
        EXPECT_GT(small, 0);

        CGContextSelectFont(context, "DejaVu Sans Bold", 32, kCGEncodingMacRoman);
        CGContextShowTextAtPoint(context, 0, 0, "ABC");
        // A larger bold face gives a longer advance.
        EXPECT_GT(CGContextGetTextPosition(context).x, small);

        CGContextSelectFont(context, "DejaVu Sans", 10, kCGEncodingMacRoman);
        CGContextSetTextDrawingMode(context, kCGTextFill);
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextShowTextAtPoint(context, 5, 46, "ABC");
        // Filled text advances exactly as far as invisible text of the same face and size.
        EXPECT_DOUBLE_EQ(CGContextGetTextPosition(context).x, 5 + small);
        const CGImageRef drawn = CGBitmapContextCreateImage(context);
        int inked = 0, upsideDown = 0;
        for (std::size_t y = 0; y < 57; ++y) {
            for (std::size_t x = 0; x < 57; ++x) {
                if (Split(drawn->PixelAt(x, y)).a == 0)
                    continue;
                // Baseline 46 up is row 10 from the top; capitals stand above it.
                (y <= 11 ? inked : upsideDown)++;
            }
        }
        EXPECT_GT(inked, 10);
        // No ink below row 11 shows the glyphs stand above the baseline instead of hanging from
        // it.
        EXPECT_EQ(upsideDown, 0);

        CGContextSelectFont(context, "No Such Face", 10, kCGEncodingMacRoman);
        CGContextShowTextAtPoint(context, 3, 3, "ABC");
        // An unknown face leaves the position where the call put it, at x 3.
        EXPECT_EQ(CGContextGetTextPosition(context).x, 3) << "text without a font does not move";
    }

    TEST(BitmapContext, FillingAndDrawingKeepThePathBeingBuilt)
    {
        CGContextRef context = Bitmap(20, 20);
        // The path is begun before the fill and the image draw and stroked after them, showing
        // that neither call consumes it.
        CGContextMoveToPoint(context, 0, 10.5);
        CGContextAddLineToPoint(context, 20, 10.5);
        CGContextFillRect(context, CGRectMake(0, 0, 2, 2));
        CGContextDrawImage(context, CGRectMake(15, 15, 5, 5), Quadrants48x43()->CGImage());
        CGContextSetRGBStrokeColor(context, 1, 0, 0, 0.5);
        CGContextStrokePath(context);
        const CGImageRef image = CGBitmapContextCreateImage(context);
        // The 1-wide line centred on drawing y 10.5 covers y 10 to 11, which is image row 9 of 20.
        // At half alpha its alpha is near 128.
        EXPECT_GT(Split(image->PixelAt(10, 9)).a, 100) << "the line across y 10.5 was stroked";
        CGContextStrokePath(context); // the path is gone: nothing more is drawn
        // Stroking consumes the path, so a second stroke leaves the bitmap unchanged.
        EXPECT_TRUE(SamePixels(image, CGBitmapContextCreateImage(context)));
    }

    TEST(ImageContext, ThumbnailTransformsDrawTheImageUprightAtItsSize)
    {
        const UIImageRef source = Quadrants48x43();
        for (bool flip : { true, false }) {
            UIGraphicsBeginImageContext(CGSizeMake(48, 43));
            CGContextRef context = UIGraphicsGetCurrentContext();
            ASSERT_TRUE(context);
            const CGImageRef bitmap = source->CGImage();
            if (flip) {
                // Translating by the height and negating y undoes the image context's
                // top-to-bottom mirroring. With the 48x43 source the width is larger, and 48 / 43
                // in integer division is 1, so the scale comes out as (1, -1).
                CGContextTranslateCTM(context, 0, 43);
                const double w = double(CGImageGetWidth(bitmap)),
                             h = double(CGImageGetHeight(bitmap));
                if (w > h)
                    CGContextScaleCTM(context, 1, -double(CGImageGetWidth(bitmap) / 43));
                else
                    CGContextScaleCTM(context, double(CGImageGetHeight(bitmap) / 48), -1);
            }
            CGContextDrawImage(context, CGRectMake(0, 0, 48, 43), bitmap);
            // Taken before the context ends, while it is still current.
            const UIImageRef thumbnail = UIGraphicsGetImageFromCurrentImageContext();
            UIGraphicsEndImageContext();
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(thumbnail->size(), CGSizeMake(48, 43));
            const CGImageRef pixels = thumbnail->CGImage();
            if (flip) {
                EXPECT_TRUE(SamePixels(pixels, bitmap));
            } else {
                // Without the flip an image context shows the picture mirrored top to bottom.
                EXPECT_EQ(QuadrantOf(pixels->PixelAt(2, 2)), Quadrant::Blue);
            }
        }
        // Once each begin has its end, no context is current and no image can be taken.
        EXPECT_FALSE(UIGraphicsGetCurrentContext());
        EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    }

    TEST(ImageContext, ContextsNestPerThread)
    {
        UIGraphicsBeginImageContext(CGSizeMake(10, 10));
        const CGContextRef outer = UIGraphicsGetCurrentContext();
        UIGraphicsBeginImageContext(CGSizeMake(0, 10)); // refused, but still paired with its end
        EXPECT_FALSE(UIGraphicsGetCurrentContext());
        UIGraphicsEndImageContext();
        // Each end undoes one begin, refused or not, so the outer context is current again.
        EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
        UIGraphicsEndImageContext();
        UIGraphicsEndImageContext(); // one too many does nothing
        EXPECT_FALSE(UIGraphicsGetCurrentContext());
    }

    TEST(StretchableImage, CapsKeepTheirPixelsWhenDrawnLarger)
    {
        // Scale 1 makes the 80-point backdrop an 80x80 bitmap, so point and pixel offsets agree.
        SetMainScreenScale(1);
        const UIImageRef backdrop = UIImage::imageNamed("AlertBackdrop");
        ASSERT_TRUE(backdrop);
        const UIImageRef stretchable = backdrop->stretchableImageWithLeftCapWidth(30, 30);
        EXPECT_EQ(stretchable->size(), backdrop->size());
        EXPECT_EQ(stretchable->leftCapWidth(), 30);
        const CGImageRef source = backdrop->CGImage();
        const std::size_t w = source->width(), h = source->height(); // 80 x 80
        // The right and bottom caps take all but the 30-pixel cap and one middle pixel: 80 - 30 -
        // 1 = 49 each.
        const std::size_t right = w - 30 - 1, bottom = h - 30 - 1;

        struct Case {
            UIImageRef image;
            bool capsKept;
        };
        for (const Case& c : { Case { stretchable, true }, Case { backdrop, false } }) {
            UIGraphicsBeginImageContext(CGSizeMake(230, 170));
            c.image->DrawInRect(UIGraphicsGetCurrentContext()->Cairo(), CGRectMake(0, 0, 230, 170));
            const CGImageRef drawn = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
            UIGraphicsEndImageContext();
            // Compares three caps: the top-left 30x30 cap at the origin, the 49x49 bottom-right
            // cap drawn at (181,121) against source (31,31), and the 49x30 top-right cap drawn at
            // (181,0) against source (31,0). A plainly scaled backdrop moves these pixels, so only
            // the stretchable image keeps all three.
            const bool kept = SamePixels(drawn, source, 0, 0, 0, 0, 30, 30)
                && SamePixels(
                    drawn, source, 230 - right, 170 - bottom, w - right, h - bottom, right, bottom)
                && SamePixels(drawn, source, 230 - right, 0, w - right, 0, right, 30);
            EXPECT_EQ(kept, c.capsKept);
            // The middle is the source's one middle pixel, spread.
            if (c.capsKept) {
                EXPECT_EQ(drawn->PixelAt(115, 85), source->PixelAt(30, 30));
            }
        }
    }

} // namespace
} // namespace platform
