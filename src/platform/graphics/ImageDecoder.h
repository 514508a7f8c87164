#pragma once

// Private to src/platform/graphics: the one way untrusted bytes become pixels.

#include "platform/graphics/CGImage.h"

#include <cstdint>
#include <span>

namespace platform::detail {

// Nothing unless ReadImageHeader accepts the bytes; then only that format's gdk-pixbuf loader
// sees them, and any error or a size other than the header's gives nothing.
CGImageRef DecodeImage(std::span<const std::uint8_t> bytes);

} // namespace platform::detail
