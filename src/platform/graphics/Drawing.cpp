/*
 * Holds two cairo helpers: a guard that puts back the caller's path, and a painter that stretches
 * a pixel rectangle of a surface onto a user-space rectangle.
 */
#include "platform/graphics/Drawing.h"

namespace platform::detail {

KeepPath::KeepPath(cairo_t* cr)
    : cr(cr)
    , path(cairo_copy_path(cr))
{
}

KeepPath::~KeepPath()
{
    cairo_new_path(cr);
    // A copy that failed is not appended, so the path is left empty.
    if (path->status == CAIRO_STATUS_SUCCESS)
        cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

void PaintSurface(cairo_t* cr, cairo_surface_t* surface, CGRect source, CGRect target, double alpha,
    cairo_filter_t filter)
{
    if (source.size.width <= 0 || source.size.height <= 0 || target.size.width <= 0
        || target.size.height <= 0)
        return;
    // cairo_restore brings back clip, transform and source but not the path the clip consumed;
    // keep, made first and destroyed last, restores it.
    KeepPath keep(cr);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, target.origin.x, target.origin.y, target.size.width, target.size.height);
    cairo_clip(cr);
    cairo_translate(cr, target.origin.x, target.origin.y);
    // Source (4, 0, 16, 16) onto target (0, 0, 32, 32) scales by 2 and offsets the surface by −4,
    // so pixel column 4 lands at x 0.
    cairo_scale(cr, target.size.width / source.size.width, target.size.height / source.size.height);
    cairo_set_source_surface(cr, surface, -source.origin.x, -source.origin.y);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

} // namespace platform::detail
