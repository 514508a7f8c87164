#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/UIView.h"

typedef struct _cairo cairo_t;

namespace platform::render {

// The screen in points; every surface the renderer draws into is this at some scale.
inline constexpr CGFloat ScreenWidth = 320;
inline constexpr CGFloat ScreenHeight = 480;
inline constexpr CGFloat StatusStripHeight = 20;

struct RenderOptions {
    // The instant animations are drawn at.
    Clock::time_point now = Clock::Now();
    // Draws every animation and transition at its end state (snapshots).
    bool animationsAtEnd = false;
};

// Draws the whole screen: the key window's view tree, the dimmed backdrop behind a shown alert
// and the status strip. cr's user space is points, y down, (0, 0) the screen's top left; its
// transform carries the scale. With no key window the screen is blank. Main thread.
void DrawScreen(cairo_t* cr, const RenderOptions& options = {});

// Draws a view and its subviews, the view's frame origin at cr's (0, 0) offset by the frame:
// exactly as it would appear inside its superview. Main thread.
void DrawView(cairo_t* cr, const UIView& view, const RenderOptions& options = {});

// True while something in the tree moves on its own (an animation or transition under way, a
// spinning activity indicator), so the screen must draw again soon.
bool NeedsAnotherFrame(const UIView& root, Clock::time_point now);

} // namespace platform::render
