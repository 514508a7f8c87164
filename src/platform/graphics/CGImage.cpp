/*
 * Wraps an owned cairo ARGB32 image surface as a read-only bitmap, reading its size from cairo and
 * single pixels straight from its memory; the surface is released with the object.
 */
#include "platform/graphics/CGImage.h"

#include <cairo.h>

#include <cassert>
#include <cstring>

namespace platform {

CGImage::CGImage(cairo_surface_t* surface)
    : surface(surface)
{
    assert(surface && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32
        && "a CGImage is made from an ARGB32 image surface");
    // Flushing once here lets PixelAt read the memory directly without flushing on each call.
    cairo_surface_flush(surface);
}

CGImage::~CGImage() { cairo_surface_destroy(surface); }

std::size_t CGImage::width() const
{
    return static_cast<std::size_t>(cairo_image_surface_get_width(surface));
}

std::size_t CGImage::height() const
{
    return static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

std::uint32_t CGImage::PixelAt(std::size_t x, std::size_t y) const
{
    assert(x < width() && y < height() && "pixel inside the image");
    // Rows are stride bytes apart, which can exceed 4 × width; memcpy reads the four bytes without
    // alignment or aliasing assumptions.
    const unsigned char* row = cairo_image_surface_get_data(surface)
        + y * static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    std::uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, sizeof pixel);
    return pixel;
}

std::size_t CGImageGetWidth(const CGImageRef& image) { return image->width(); }

std::size_t CGImageGetHeight(const CGImageRef& image) { return image->height(); }

void CGImageRelease(CGImageRef& image) { image = nullptr; }

} // namespace platform
