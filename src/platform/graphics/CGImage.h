#pragma once

#include "platform/foundation/Ref.h"

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class CGImage;
using CGImageRef = Ref<CGImage>;

// An immutable bitmap: cairo ARGB32 pixels (premultiplied, native-endian 0xAARRGGBB), top row
// first. Shared freely between threads once made.
class CGImage {
public:
    // Takes over a finished ARGB32 image surface.
    explicit CGImage(cairo_surface_t* surface);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    std::size_t width() const;
    std::size_t height() const;
    // The premultiplied pixel at column x, row y counted from the top; x and y must be inside.
    std::uint32_t PixelAt(std::size_t x, std::size_t y) const;
    // For drawing (as a cairo source); never write to it.
    cairo_surface_t* Surface() const { return surface; }

private:
    cairo_surface_t* surface;
};

std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);
// Drops the caller's reference; the pixels go when the last holder lets go.
void CGImageRelease(CGImageRef& image);

} // namespace platform
