#pragma once

// Private to src/platform/graphics: cairo helpers shared by images, contexts and text.

#include "platform/graphics/CGGeometry.h"

#include <cairo.h>

namespace platform::detail {

// Restores the current path on leaving: drawing an image or a text never changes the path the
// caller is building.
class KeepPath {
public:
    explicit KeepPath(cairo_t* cr);
    ~KeepPath();
    KeepPath(const KeepPath&) = delete;
    KeepPath& operator=(const KeepPath&) = delete;

private:
    cairo_t* cr;
    cairo_path_t* path;
};

// Paints the pixels source (x, y, width, height in pixels) of surface stretched onto target, a
// rectangle of cr's user space, top row of the source at target's smaller y. Edges are padded so
// a stretched edge does not fade out. A slice of a larger image is sampled nearest so that its
// neighbours don't bleed into it.
void PaintSurface(cairo_t* cr, cairo_surface_t* surface, CGRect source, CGRect target, double alpha,
    cairo_filter_t filter = CAIRO_FILTER_GOOD);

} // namespace platform::detail
