#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

enum class ImageFormat { Png, Jpeg, Gif, Bmp };

// Images larger than this on either side are refused before any decoder sees them.
inline constexpr std::uint32_t MaxImageSide = 8192;

// The format named by the first bytes, or nothing. Only these bytes choose a decoder.
std::optional<ImageFormat> SniffImageFormat(std::span<const std::uint8_t> bytes);

struct ImageHeader {
    ImageFormat format;
    std::uint32_t width;
    std::uint32_t height;
};

// Walks the file's structure without decoding pixels and gives its format and size, or nothing
// when the structure is broken, ends early (a PNG without its end chunk, a JPEG without its end
// marker, a GIF without its trailer, a BMP shorter than its pixel rows) or a side is zero or
// larger than MaxImageSide.
std::optional<ImageHeader> ReadImageHeader(std::span<const std::uint8_t> bytes);

} // namespace platform
