#pragma once

#include "platform/render/ViewRenderer.h"

#include <filesystem>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::render {

// An owned cairo image surface (ARGB32, premultiplied).
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const;
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The whole screen (DrawScreen) at scale pixels per point. Main thread.
Surface RenderScreen(double scale, const RenderOptions& options = {});
// One view and its subviews on a transparent surface of the view's size, its frame origin at
// the surface's top left. Main thread.
Surface RenderView(const UIView& view, double scale, const RenderOptions& options = {});

// Writes the surface as a PNG with cairo; an Io failure names the path when it cannot.
void WritePNG(cairo_surface_t* surface, const std::filesystem::path& path);

// The screen as it stands once every transition and animation has ended, written as a PNG.
// Main thread.
void WriteScreenSnapshot(const std::filesystem::path& path, double scale);

} // namespace platform::render
