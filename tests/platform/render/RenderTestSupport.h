/*
 * Pixel helpers for render tests: they read un-premultiplied colours from a cairo image surface,
 * classify them as dark or white, and count matching pixels in a point rectangle. MakeImage turns
 * test drawing into a UIImage by way of an in-memory PNG.
 */
#pragma once

#include "platform/graphics/UIImage.h"
#include "platform/render/Snapshot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace render_test {

struct Rgba {
    int r, g, b, a;
};

// The pixel under a point of a surface drawn at scale, un-premultiplied.
inline Rgba PixelAt(cairo_surface_t* surface, double x, double y, double scale = 1)
{
    // Point coordinates are scaled and floored, so at scale 2 the point (10.5, 3) reads pixel (21,
    // 6); callers must keep the point inside the surface.
    int px = static_cast<int>(std::floor(x * scale));
    int py = static_cast<int>(std::floor(y * scale));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // ARGB32 stores each pixel as one native 32-bit word, with alpha in the top byte and the
    // colours premultiplied by it.
    std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + py * stride + px * 4);
    int a = static_cast<int>(p >> 24);
    // Un-premultiplies with rounding, e.g. a = 128 and stored 64 give (64*255 + 64) / 128 = 128; a
    // fully transparent pixel reports 0.
    auto un
        = [a](std::uint32_t c) { return a == 0 ? 0 : std::min(255, (int(c) * 255 + a / 2) / a); };
    return { un(p >> 16 & 0xFF), un(p >> 8 & 0xFF), un(p & 0xFF), a };
}

inline bool IsDark(const Rgba& p) { return p.a > 200 && p.r < 110 && p.g < 110 && p.b < 110; }
inline bool IsWhite(const Rgba& p) { return p.a > 250 && p.r > 245 && p.g > 245 && p.b > 245; }
inline bool Near(int a, int b, int slack = 3) { return std::abs(a - b) <= slack; }

// How many pixels of the point rectangle satisfy the test.
inline int CountPixels(cairo_surface_t* surface, platform::CGRect rect, double scale,
    const std::function<bool(const Rgba&)>& test)
{
    int n = 0;
    // The rect becomes pixel bounds by truncation, and PixelAt is then called at scale 1 with
    // pixel indices: rect (10, 10, 5, 5) at scale 2 covers pixels 20 to 29 on each axis, 100
    // pixels.
    int x0 = static_cast<int>(rect.origin.x * scale), y0 = static_cast<int>(rect.origin.y * scale);
    int x1 = static_cast<int>((rect.origin.x + rect.size.width) * scale);
    int y1 = static_cast<int>((rect.origin.y + rect.size.height) * scale);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            n += test(PixelAt(surface, x, y)) ? 1 : 0;
    }
    return n;
}

// An image drawn by the test: fill paints it, at one pixel a point.
inline platform::UIImageRef MakeImage(
    int width, int height, const std::function<void(cairo_t*)>& fill)
{
    // At one pixel a point, width and height are both the point size and the pixel size.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    fill(cr);
    cairo_destroy(cr);
    std::vector<std::uint8_t> png;
    // The write callback appends each chunk to png, so the whole encoding is in memory before the
    // surface is destroyed.
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    return platform::UIImage::imageWithData(png);
}

} // namespace render_test
