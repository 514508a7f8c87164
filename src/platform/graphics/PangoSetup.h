#pragma once

// Private to src/platform/graphics: the one place that configures pango, so measuring and
// drawing can never disagree on resolution, hinting or glyph rounding.

#include "platform/graphics/UIFont.h"

#include <pango/pango.h>

namespace platform::detail {

// A new context on this thread's cairo font map: 72 dpi, metric hinting off, no outline
// hinting, glyph positions unrounded. The caller unrefs it.
PangoContext* NewTextContext();

// The caller frees it.
PangoFontDescription* NewFontDescription(const UIFont& font);

} // namespace platform::detail
