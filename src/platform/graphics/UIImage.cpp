/*
 * Loads images from the bundle, from files or from bytes, and draws them whole or as nine
 * stretched slices. Every way of making an image ends in imageWithCGImage, which gives nothing for
 * a bitmap of nothing and treats a scale not above zero as 1. Bundle files are decoded once, and
 * their bitmaps are shared through a process-wide cache. Each image guards its bitmap with its own
 * mutex because release can drop it while another thread reads it. Readers copy the handle under
 * the lock and then work on the copy.
 */
#include "platform/graphics/UIImage.h"

#include "platform/graphics/Drawing.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/NSBundle.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

    std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(
            (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A read error after opening gives nothing, while reaching the end of the file normally
        // returns every byte read.
        if (in.bad())
            return std::nullopt;
        return bytes;
    }

    UIImageRef FromFile(const std::filesystem::path& path, double scale)
    {
        const auto bytes = ReadFile(path);
        if (!bytes)
            return nullptr;
        return UIImage::imageWithCGImage(detail::DecodeImage(*bytes), scale);
    }

    // The bundle's files do not change while the program runs: each is read and decoded once,
    // and every image made from it shares its (immutable) bitmap. Lists ask for the same marks
    // and stars for every row they show.
    UIImageRef FromBundleFile(const std::filesystem::path& path, double scale)
    {
        // Never destroyed: workers may still ask for images while the program ends.
        static auto* const mutex = new std::mutex;
        static auto* const decoded = new std::map<std::filesystem::path, CGImageRef>;
        {
            // The lock is released before decoding, so a slow decode does not hold up other
            // lookups. Two threads that miss on the same path may both decode it, and emplace
            // keeps the bitmap stored first.
            std::lock_guard lock(*mutex);
            if (auto found = decoded->find(path); found != decoded->end())
                return UIImage::imageWithCGImage(found->second, scale);
        }
        UIImageRef image = FromFile(path, scale);
        if (image) {
            std::lock_guard lock(*mutex);
            decoded->emplace(path, image->CGImage());
        }
        return image;
    }

} // namespace

UIImage::UIImage(CGImageRef bitmap, double scale, int leftCapWidth, int topCapHeight)
    : bitmap(std::move(bitmap))
    , pixelScale(scale)
    , leftCap(std::max(0, leftCapWidth))
    , topCap(std::max(0, topCapHeight))
{
}

UIImageRef UIImage::imageNamed(std::string_view name)
{
    const NSBundle& bundle = NSBundle::mainBundle();
    if (MainScreenScale() >= 2) {
        if (auto path = bundle.pathForResource(std::string(name) + "@2x", "png", "images"))
            return FromBundleFile(*path, 2);
    }
    if (auto path = bundle.pathForResource(name, "png", "images"))
        return FromBundleFile(*path, 1);
    return nullptr;
}

UIImageRef UIImage::imageWithContentsOfFile(const std::filesystem::path& path)
{
    return FromFile(path, 1);
}

UIImageRef UIImage::imageWithData(std::span<const std::uint8_t> bytes)
{
    return imageWithCGImage(detail::DecodeImage(bytes));
}

UIImageRef UIImage::imageWithCGImage(const CGImageRef& image, double scale)
{
    if (image.IsNothing())
        return nullptr;
    return UIImageRef(std::make_shared<UIImage>(image, scale > 0 ? scale : 1));
}

CGImageRef UIImage::Bitmap() const
{
    std::lock_guard lock(mutex);
    return bitmap;
}

CGImageRef UIImage::CGImage() const { return Bitmap(); }

CGSize UIImage::size() const
{
    const CGImageRef image = Bitmap();
    if (image.IsNothing())
        return { 0, 0 };
    // A 64 by 32 bitmap at scale 2 is 32 by 16 points.
    return { image->width() / pixelScale, image->height() / pixelScale };
}

UIImageRef UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const
{
    const CGImageRef image = Bitmap();
    if (image.IsNothing())
        return nullptr;
    return UIImageRef(std::make_shared<UIImage>(image, pixelScale, leftCapWidth, topCapHeight));
}

void UIImage::release()
{
    // Declared before the lock, dropped is destroyed after it, so the bitmap is freed once the
    // mutex is unlocked.
    CGImageRef dropped;
    std::lock_guard lock(mutex);
    std::swap(dropped, bitmap);
}

void UIImage::DrawInRect(cairo_t* cr, CGRect rect, double alpha) const
{
    const CGImageRef image = Bitmap();
    if (image.IsNothing())
        return;
    const double width = image->width() / pixelScale;
    const double height = image->height() / pixelScale;
    if (leftCap == 0 && topCap == 0) {
        // With no caps, the whole bitmap, in pixels, is scaled onto rect.
        detail::PaintSurface(cr, image->Surface(),
            CGRectMake(0, 0, double(image->width()), double(image->height())), rect, alpha);
        return;
    }

    // Slices along one axis: source edges in points, target edges in rect units.
    struct Slices {
        double source[4];
        double target[4];
    };
    auto slice = [](double extent, int cap, double origin, double length) {
        // first is the cap clipped to the image, and last is everything after a one-point middle.
        // A width of 20 with cap 8 gives source edges 0, 8, 9 and 20.
        const double first = std::min<double>(cap, extent);
        const double last = cap > 0 ? std::max(0.0, extent - first - 1) : 0;
        double shrink = 1;
        // When both caps together are longer than the target, they shrink in proportion and the
        // middle gets zero width; caps of 8 and 11 drawn into 10 are scaled by 10/19.
        if (first + last > length)
            shrink = first + last > 0 ? length / (first + last) : 0;
        return Slices {
            { 0, first, extent - last, extent },
            { origin, origin + first * shrink, origin + length - last * shrink, origin + length },
        };
    };
    const Slices across = slice(width, leftCap, rect.origin.x, rect.size.width);
    const Slices down = slice(height, topCap, rect.origin.y, rect.size.height);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Source edges are in points, so they are multiplied by the scale to address the
            // bitmap's pixels.
            const CGRect source
                = CGRectMake(across.source[column] * pixelScale, down.source[row] * pixelScale,
                    (across.source[column + 1] - across.source[column]) * pixelScale,
                    (down.source[row + 1] - down.source[row]) * pixelScale);
            const CGRect target = CGRectMake(across.target[column], down.target[row],
                across.target[column + 1] - across.target[column],
                down.target[row + 1] - down.target[row]);
            // Nearest sampling keeps each slice from blending in pixels of its neighbours at its
            // edges.
            detail::PaintSurface(cr, image->Surface(), source, target, alpha, CAIRO_FILTER_NEAREST);
        }
    }
}

} // namespace platform
