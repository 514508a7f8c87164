#pragma once

// Private to src/platform/render: laid-out texts kept from frame to frame, so an unchanged
// screen does not lay its texts out again on every redraw.

#include "platform/graphics/TextLayout.h"

#include <memory>
#include <string_view>

namespace platform::render::detail {

// A kept layout and what drawing it asks of it on every frame, measured once.
struct CachedText {
    std::unique_ptr<TextLayout> layout;
    CGSize size; // TextLayout::Size
    double width = 0; // TextLayout::Width
    bool ellipsized = false;
    CGRect ink; // of all its lines, from the layout's top left
};

// The layout of text in font with options, made on first use and kept for later frames (the
// least recently used go once the cache is full). Per thread; valid until the next call.
const CachedText& CachedLayout(
    std::string_view text, const UIFont& font, const TextLayout::Options& options, int alignment);

} // namespace platform::render::detail
