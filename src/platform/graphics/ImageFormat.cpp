/*
 * Identifies PNG, JPEG, GIF and BMP data by its leading bytes, then walks that format's structure
 * far enough to find the image size and to show the stored parts fit inside the given bytes. Each
 * reader checks a length against what is left before moving its offset, and PNG, JPEG and GIF must
 * reach their end marker; truncated or malformed data gives nothing. Sizes pass through Sized, so
 * any accepted header has both sides in 1..MaxImageSide. No pixels are decoded here.
 */
#include "platform/graphics/ImageFormat.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

    using Bytes = std::span<const std::uint8_t>;

    constexpr std::array<std::uint8_t, 8> PngSignature { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A,
        0x0A };

    bool StartsWith(Bytes bytes, std::span<const std::uint8_t> prefix)
    {
        return bytes.size() >= prefix.size()
            && std::equal(prefix.begin(), prefix.end(), bytes.begin());
    }

    // Big- and little-endian readers; callers must have checked the bytes exist. Bytes 01 02 read
    // as 258 big-endian and 513 little-endian.
    std::uint32_t Be16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) << 8 | b[at + 1]; }
    std::uint32_t Be32(Bytes b, std::size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
    std::uint32_t Le16(Bytes b, std::size_t at) { return std::uint32_t(b[at + 1]) << 8 | b[at]; }
    std::uint32_t Le32(Bytes b, std::size_t at) { return Le16(b, at + 2) << 16 | Le16(b, at); }

    // Takes 64-bit sides so values from any reader are bounded before the cast to 32 bits.
    std::optional<ImageHeader> Sized(ImageFormat format, std::uint64_t width, std::uint64_t height)
    {
        if (width == 0 || height == 0 || width > MaxImageSide || height > MaxImageSide)
            return std::nullopt;
        return ImageHeader { format, std::uint32_t(width), std::uint32_t(height) };
    }

    std::optional<ImageHeader> ReadPng(Bytes b)
    {
        std::size_t at = PngSignature.size();
        std::uint32_t width = 0, height = 0;
        bool first = true;
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte check value, 12
        // bytes beyond its length, so a 13-byte chunk advances 25. Check values are not verified.
        while (at + 12 <= b.size()) {
            const std::uint32_t length = Be32(b, at);
            const std::uint32_t type = Be32(b, at + 4);
            // The loop condition keeps b.size() − at − 12 from wrapping; lengths above 2^31 − 1
            // exceed what PNG allows.
            if (length > 0x7FFFFFFFu || b.size() - at - 12 < length)
                return std::nullopt;
            if (first) {
                if (type != 0x49484452u || length != 13) // IHDR comes first
                    return std::nullopt;
                // IHDR data starts 8 bytes into the chunk: width, then height, both big-endian.
                width = Be32(b, at + 8);
                height = Be32(b, at + 12);
                first = false;
            }
            if (type == 0x49454E44u) // IEND
                return Sized(ImageFormat::Png, width, height);
            at += 12 + std::size_t(length);
        }
        return std::nullopt;
    }

    bool IsStandaloneJpegMarker(std::uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

    bool IsFrameMarker(std::uint8_t m)
    {
        return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    }

    std::optional<ImageHeader> ReadJpeg(Bytes b)
    {
        // Starts after the two-byte start marker that sniffing matched; each later segment is a
        // run of 0xFF fill bytes, then a marker byte.
        std::size_t at = 2;
        std::uint32_t width = 0, height = 0;
        bool framed = false;
        for (;;) {
            if (at >= b.size() || b[at] != 0xFF)
                return std::nullopt;
            while (at < b.size() && b[at] == 0xFF)
                ++at;
            if (at >= b.size())
                return std::nullopt;
            const std::uint8_t marker = b[at++];
            if (marker == 0xD9) // end of image
                return framed ? Sized(ImageFormat::Jpeg, width, height) : std::nullopt;
            // Standalone markers carry no length and are skipped.
            if (IsStandaloneJpegMarker(marker))
                continue;
            if (marker == 0xD8 || at + 2 > b.size())
                return std::nullopt;
            const std::size_t length = Be16(b, at);
            // The length counts its own two bytes, so values under 2 are malformed.
            if (length < 2 || b.size() - at < length)
                return std::nullopt;
            if (IsFrameMarker(marker)) {
                // After the length come a precision byte, then height and width, big-endian; only
                // one frame segment is accepted.
                if (length < 8 || framed)
                    return std::nullopt;
                height = Be16(b, at + 3);
                width = Be16(b, at + 5);
                framed = true;
            }
            at += length;
            // Only the segment followed by entropy-coded data needs the scan below, and it must
            // come after the frame.
            if (marker != 0xDA)
                continue;
            if (!framed)
                return std::nullopt;
            // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
            // restart.
            for (;;) {
                while (at < b.size() && b[at] != 0xFF)
                    ++at;
                if (at + 1 >= b.size())
                    return std::nullopt;
                std::size_t next = at + 1;
                while (next < b.size() && b[next] == 0xFF)
                    ++next;
                if (next >= b.size())
                    return std::nullopt;
                // FF 00 is a stuffed data byte and FF D3 a restart, both skipped; for FF FF D9, at
                // is set to the last fill byte so the outer loop reads the D9 marker.
                if (b[next] == 0x00 || (b[next] >= 0xD0 && b[next] <= 0xD7)) {
                    at = next + 1;
                    continue;
                }
                at = next - 1;
                break;
            }
        }
    }

    // Skips a run of GIF data sub-blocks; false when it runs past the end.
    bool SkipGifSubBlocks(Bytes b, std::size_t& at)
    {
        for (;;) {
            if (at >= b.size())
                return false;
            // Each sub-block is a size byte and that many bytes; a zero size ends the run, so 03 x
            // y z 00 advances 5.
            const std::size_t size = b[at++];
            if (size == 0)
                return true;
            if (b.size() - at < size)
                return false;
            at += size;
        }
    }

    std::optional<ImageHeader> ReadGif(Bytes b)
    {
        // 13 bytes: the six-byte signature, the little-endian logical width and height, and a
        // flags byte at offset 10.
        if (b.size() < 13)
            return std::nullopt;
        const std::uint32_t width = Le16(b, 6);
        const std::uint32_t height = Le16(b, 8);
        std::size_t at = 13;
        // A set high bit means a colour table of 3 × 2^(n+1) bytes follows, n being the low three
        // bits: n 7 gives 768.
        if (b[10] & 0x80)
            at += 3u << ((b[10] & 7) + 1);
        bool framed = false;
        for (;;) {
            if (at >= b.size())
                return std::nullopt;
            const std::uint8_t block = b[at++];
            if (block == 0x3B) // trailer
                return framed ? Sized(ImageFormat::Gif, width, height) : std::nullopt;
            // Extensions: skip the label byte, then its sub-blocks.
            if (block == 0x21) {
                ++at; // extension label
                if (!SkipGifSubBlocks(b, at))
                    return std::nullopt;
                continue;
            }
            // Otherwise the block must be an image: 9 descriptor bytes and a code-size byte, 10 in
            // all. Frame sizes are bounded, but the header takes the logical size.
            if (block != 0x2C || b.size() - at < 10)
                return std::nullopt;
            if (Le16(b, at + 4) > MaxImageSide || Le16(b, at + 6) > MaxImageSide)
                return std::nullopt;
            const std::uint8_t packed = b[at + 8];
            at += 9;
            if (packed & 0x80)
                at += 3u << ((packed & 7) + 1);
            ++at; // LZW minimum code size
            if (!SkipGifSubBlocks(b, at))
                return std::nullopt;
            // At least one image must come before the trailer.
            framed = true;
        }
    }

    std::optional<ImageHeader> ReadBmp(Bytes b)
    {
        if (b.size() < 26)
            return std::nullopt;
        const std::uint64_t pixelsAt = Le32(b, 10);
        const std::uint32_t infoSize = Le32(b, 14);
        // 12 is the core header with 16-bit fields; 40 to 124 cover headers with signed 32-bit
        // width and height.
        if (infoSize != 12 && (infoSize < 40 || infoSize > 124))
            return std::nullopt;
        if (b.size() < 14 + std::size_t(infoSize))
            return std::nullopt;
        // Signed 64-bit, so negating the most negative 32-bit height cannot overflow.
        std::int64_t width, height;
        std::uint32_t bitsPerPixel, compression = 0, imageSize = 0;
        if (infoSize == 12) {
            width = Le16(b, 18);
            height = Le16(b, 20);
            bitsPerPixel = Le16(b, 24);
        } else {
            width = std::int32_t(Le32(b, 18));
            height = std::int32_t(Le32(b, 22));
            bitsPerPixel = Le16(b, 28);
            compression = Le32(b, 30);
            imageSize = Le32(b, 34);
        }
        if (width <= 0 || height == 0)
            return std::nullopt;
        if (height < 0)
            height = -height; // rows stored top-down
        if (width > MaxImageSide || height > MaxImageSide)
            return std::nullopt;
        switch (bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return std::nullopt;
        }
        // Rows are padded to 4 bytes: 24 bits × width 3 = 72 bits, (72 + 31) / 32 × 4 = 12 bytes a
        // row, so height 2 needs 24. Run-length data must state its own size.
        std::uint64_t pixelBytes;
        if (compression == 0 || compression == 3) // uncompressed rows, or bit fields
            pixelBytes = (std::uint64_t(bitsPerPixel) * std::uint64_t(width) + 31) / 32 * 4
                * std::uint64_t(height);
        else if ((compression == 1 || compression == 2) && imageSize > 0) // run-length coded
            pixelBytes = imageSize;
        else
            return std::nullopt;
        // The declared pixel array must end within the given bytes.
        if (pixelsAt + pixelBytes > b.size())
            return std::nullopt;
        return Sized(ImageFormat::Bmp, std::uint64_t(width), std::uint64_t(height));
    }

} // namespace

// Matches leading bytes only; the structure is left to ReadImageHeader.
std::optional<ImageFormat> SniffImageFormat(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 3> Jpeg { 0xFF, 0xD8, 0xFF };
    static constexpr std::array<std::uint8_t, 6> Gif87 { 'G', 'I', 'F', '8', '7', 'a' };
    static constexpr std::array<std::uint8_t, 6> Gif89 { 'G', 'I', 'F', '8', '9', 'a' };
    static constexpr std::array<std::uint8_t, 2> Bmp { 'B', 'M' };
    if (StartsWith(bytes, PngSignature))
        return ImageFormat::Png;
    if (StartsWith(bytes, Jpeg))
        return ImageFormat::Jpeg;
    if (StartsWith(bytes, Gif87) || StartsWith(bytes, Gif89))
        return ImageFormat::Gif;
    if (StartsWith(bytes, Bmp))
        return ImageFormat::Bmp;
    return std::nullopt;
}

// Sniffs, then hands the bytes to the matching reader; the last nullopt is only for a value
// outside the enumerators.
std::optional<ImageHeader> ReadImageHeader(std::span<const std::uint8_t> bytes)
{
    const auto format = SniffImageFormat(bytes);
    if (!format)
        return std::nullopt;
    switch (*format) {
    case ImageFormat::Png:
        return ReadPng(bytes);
    case ImageFormat::Jpeg:
        return ReadJpeg(bytes);
    case ImageFormat::Gif:
        return ReadGif(bytes);
    case ImageFormat::Bmp:
        return ReadBmp(bytes);
    }
    return std::nullopt;
}

} // namespace platform
