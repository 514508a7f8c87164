/*
 * Renders the screen or a single view into new ARGB32 cairo image surfaces at a pixel scale, and
 * writes surfaces as PNG files. Each renderer makes the surface, scales the context so drawing
 * works in points, hands it to the view renderer and flushes it before returning;
 * WriteScreenSnapshot settles transitions first so the image shows their final state.
 */
#include "platform/render/Snapshot.h"

#include "platform/foundation/Failure.h"
#include "platform/ui/UIViewController.h"

#include <cairo.h>

#include <cmath>

namespace platform::render {

namespace {

    Surface NewSurface(CGSize points, double scale)
    {
        if (!std::isfinite(scale) || scale <= 0)
            throw Failure(FailureKind::ArgumentOutOfRange, "a render scale is a positive number");
        // Rounded up and never below 1 pixel: 100.2 points at scale 2 give 201 pixels, and a
        // zero-size view still gets a 1 x 1 surface.
        int w = std::max(1, static_cast<int>(std::ceil(points.width * scale)));
        int h = std::max(1, static_cast<int>(std::ceil(points.height * scale)));
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            throw Failure(FailureKind::General, "no image surface for the screen");
        return surface;
    }

} // namespace

void SurfaceDeleter::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }

Surface RenderScreen(double scale, const RenderOptions& options)
{
    Surface surface = NewSurface(CGSizeMake(ScreenWidth, ScreenHeight), scale);
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    DrawScreen(cr, options);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

Surface RenderView(const UIView& view, double scale, const RenderOptions& options)
{
    CGRect frame = view.frame();
    Surface surface = NewSurface(frame.size, scale);
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    // The drawing adds the view's frame origin back, so this puts the view's top left at the
    // surface's (0, 0).
    cairo_translate(cr, -frame.origin.x, -frame.origin.y);
    DrawView(cr, view, options);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

void WritePNG(cairo_surface_t* surface, const std::filesystem::path& path)
{
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw Failure(FailureKind::Io,
            "cannot write the snapshot " + path.string() + ": " + cairo_status_to_string(status));
}

void WriteScreenSnapshot(const std::filesystem::path& path, double scale)
{
    // Transitions are finished and animations drawn at their end, so the snapshot does not depend
    // on when it is taken.
    UIViewController::FinishTransitions();
    RenderOptions options;
    options.animationsAtEnd = true;
    Surface surface = RenderScreen(scale, options);
    WritePNG(surface.get(), path);
}

} // namespace platform::render
