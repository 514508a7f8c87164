#pragma once

// Private to src/platform/render: laid-out texts kept from frame to frame, so an unchanged
// screen does not lay its texts out again on every redraw.

#include "platform/graphics/TextLayout.h"

#include <string_view>

namespace platform::render::detail {

// The layout of text in font with options, made on first use and kept for later frames (the
// least recently used go once the cache is full). Per thread; valid until the next call.
const TextLayout& CachedLayout(
    std::string_view text, const UIFont& font, const TextLayout::Options& options, int alignment);

} // namespace platform::render::detail
