#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string_view>

typedef struct _cairo cairo_t;

namespace platform {

class UIImage;
using UIImageRef = Ref<UIImage>;

// A bitmap with a scale (pixels per point) and, for a stretchable image, cap sizes. Loaders give
// nothing, never a failure, for anything that is not a whole PNG or JPEG (or GIF or BMP) of at
// most MaxImageSide pixels a side. Any thread.
class UIImage {
public:
    // images/NAME.png of the main bundle; at a screen scale of 2 images/NAME@2x.png is preferred
    // and gives an image of scale 2. Each call loads anew, so releasing one caller's image never
    // touches another's. A missing or unreadable name gives nothing.
    static UIImageRef imageNamed(std::string_view name);
    static UIImageRef imageWithContentsOfFile(const std::filesystem::path& path);
    static UIImageRef imageWithData(std::span<const std::uint8_t> bytes);
    // Nothing for an image of nothing.
    static UIImageRef imageWithCGImage(const CGImageRef& image, double scale = 1);

    UIImage(CGImageRef bitmap, double scale, int leftCapWidth = 0, int topCapHeight = 0);

    // In points: pixels divided by the scale. (0, 0) after release.
    CGSize size() const;
    double scale() const { return pixelScale; }
    // The bitmap (unstretched), or nothing after release.
    CGImageRef CGImage() const;

    // The same bitmap drawn nine-sliced: the left leftCapWidth and top topCapHeight points and
    // the right and bottom caps (the rest but one point) keep their size, the one-point middle
    // row and column stretch. Caps that don't fit the image are clamped to it.
    UIImageRef stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return leftCap; }
    int topCapHeight() const { return topCap; }

    // Lets go of the bitmap at once: the image then has no size, no CGImage and draws nothing.
    // Drawing already under way on another thread finishes with its own reference.
    void release();

    // Draws into cr's user space (y down, as views draw), stretched to rect; a stretchable image
    // keeps its caps (scaled down evenly when rect is smaller than the caps).
    void DrawInRect(cairo_t* cr, CGRect rect, double alpha = 1) const;

private:
    CGImageRef Bitmap() const;

    mutable std::mutex mutex; // guards bitmap (release may race with readers)
    CGImageRef bitmap;
    double pixelScale;
    int leftCap;
    int topCap;
};

} // namespace platform
