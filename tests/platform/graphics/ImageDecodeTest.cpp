/*
 * Checks image decoding from bytes and from files. The generated fixtures must decode to their
 * sizes with red in the top row, the leading bytes alone must pick the format, and ReadImageHeader
 * must accept only whole structures within bounds. The Gif and Png helpers build minimal files of
 * a chosen size, with or without their closing part. Random, truncated and damaged bytes must give
 * no image, or an image within MaxImageSide, and fixed seeds give each run the same inputs.
 */
#include "GraphicsTestSupport.h"

#include "platform/graphics/ImageFormat.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace platform {
namespace {

    using graphics_test::FixturePath;
    using graphics_test::Quadrant;
    using graphics_test::QuadrantOf;
    using graphics_test::ReadBytes;
    using Bytes = std::vector<std::uint8_t>;

    struct Fixture {
        const char* file;
        ImageFormat format;
        double width;
        double height;
    };

    // Sizes are in pixels, which at scale 1 are also the points that size() reports.
    const Fixture Fixtures[] = {
        { "quadrants-500x300.jpg", ImageFormat::Jpeg, 500, 300 },
        { "quadrants-48x43.png", ImageFormat::Png, 48, 43 },
        { "quadrants-48x43.bmp", ImageFormat::Bmp, 48, 43 },
    };

    TEST(ImageDecode, GeneratedFixturesDecodeToTheirSizeTopRowFirst)
    {
        for (const Fixture& f : Fixtures) {
            const Bytes bytes = ReadBytes(FixturePath(f.file));
            const UIImageRef image = UIImage::imageWithData(bytes);
            ASSERT_TRUE(image) << f.file;
            EXPECT_EQ(image->size(), CGSizeMake(f.width, f.height)) << f.file;
            EXPECT_EQ(image->scale(), 1);
            const CGImageRef bitmap = image->CGImage();
            const std::size_t w = bitmap->width(), h = bitmap->height();
            // Each corner is sampled 2 pixels in from its edges; red at row 2 shows the top row is
            // decoded first.
            EXPECT_EQ(QuadrantOf(bitmap->PixelAt(2, 2)), Quadrant::Red) << f.file;
            EXPECT_EQ(QuadrantOf(bitmap->PixelAt(w - 3, 2)), Quadrant::Green) << f.file;
            EXPECT_EQ(QuadrantOf(bitmap->PixelAt(2, h - 3)), Quadrant::Blue) << f.file;
            EXPECT_EQ(QuadrantOf(bitmap->PixelAt(w - 3, h - 3)), Quadrant::Yellow) << f.file;

            const UIImageRef fromFile = UIImage::imageWithContentsOfFile(FixturePath(f.file));
            ASSERT_TRUE(fromFile) << f.file;
            EXPECT_EQ(fromFile->size(), image->size());
            // Asserted first, so the dereference below never reads an empty optional.
            ASSERT_EQ(ReadImageHeader(bytes).has_value(), true);
            EXPECT_EQ(ReadImageHeader(bytes)->format, f.format);
        }
        EXPECT_FALSE(UIImage::imageWithContentsOfFile(FixturePath("no-such-image.png")));
    }

    TEST(ImageDecode, SignaturesChooseTheFormat)
    {
        struct Case {
            Bytes bytes;
            std::optional<ImageFormat> format;
        };
        // A signature one byte short is refused, and GIF accepts only the two version strings
        // shown. BMP needs just its two letters, while SVG text, TIFF and empty input pick no
        // format.
        const Case cases[] = {
            { { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0 }, ImageFormat::Png },
            { { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A }, std::nullopt },
            { { 0xFF, 0xD8, 0xFF, 0xE0 }, ImageFormat::Jpeg },
            { { 0xFF, 0xD8, 0x00 }, std::nullopt },
            { { 'G', 'I', 'F', '8', '9', 'a' }, ImageFormat::Gif },
            { { 'G', 'I', 'F', '8', '7', 'a' }, ImageFormat::Gif },
            { { 'G', 'I', 'F', '8', '8', 'a' }, std::nullopt },
            { { 'B', 'M' }, ImageFormat::Bmp },
            { { '<', 's', 'v', 'g' }, std::nullopt },
            { { 'I', 'I', '*', 0 }, std::nullopt }, // TIFF has a loader but is never chosen
            { {}, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(SniffImageFormat(c.bytes), c.format) << c.bytes.size();
    }

    Bytes Gif(std::uint16_t width, std::uint16_t height, bool trailer)
    {
        // Width and height are written low byte first after the six-byte signature, completing a
        // 13-byte header that one frame follows.
        Bytes b { 'G', 'I', 'F', '8', '9', 'a', std::uint8_t(width), std::uint8_t(width >> 8),
            std::uint8_t(height), std::uint8_t(height >> 8), 0x00, 0, 0 };
        // One frame: descriptor, code size, one data sub-block, terminator.
        const Bytes frame { 0x2C, 0, 0, 0, 0, std::uint8_t(width), std::uint8_t(width >> 8),
            std::uint8_t(height), std::uint8_t(height >> 8), 0x00, 0x02, 0x02, 0x4C, 0x01, 0x00 };
        b.insert(b.end(), frame.begin(), frame.end());
        // Leaving out the trailer gives a file that ReadImageHeader refuses.
        if (trailer)
            b.push_back(0x3B);
        return b;
    }

    Bytes Png(std::uint32_t width, std::uint32_t height, bool end)
    {
        // An IHDR chunk of length 13 follows the signature, with width and height written high
        // byte first.
        Bytes b { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
        for (std::uint32_t v : { width, height })
            for (int shift : { 24, 16, 8, 0 })
                b.push_back(std::uint8_t(v >> shift));
        b.insert(b.end(), { 8, 6, 0, 0, 0, 0, 0, 0, 0 }); // depth, colour type, methods, crc
        // Without the end chunk the file is incomplete and its header is refused.
        if (end)
            b.insert(b.end(), { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82 });
        return b;
    }

    // The structure is checked before any decoder runs, so a hostile size never allocates.
    TEST(ImageDecode, HeadersGiveSizesOnlyForWholeFilesWithinBounds)
    {
        struct Case {
            const char* what;
            Bytes bytes;
            bool accepted;
        };
        // 9000 exceeds MaxImageSide, so a GIF of that width is refused, while a PNG of exactly
        // MaxImageSide is accepted. 0x80000000 is far past the bound and does not fit in a signed
        // 32-bit int.
        const Case cases[] = {
            { "gif", Gif(3, 2, true), true },
            { "gif without trailer", Gif(3, 2, false), false },
            { "gif of zero width", Gif(0, 2, true), false },
            { "gif wider than the bound", Gif(9000, 2, true), false },
            { "png", Png(7, 5, true), true },
            { "png without end chunk", Png(7, 5, false), false },
            { "png taller than the bound", Png(7, MaxImageSide + 1, true), false },
            { "png at the bound", Png(MaxImageSide, MaxImageSide, true), true },
            { "png of 2^31 pixels a side", Png(0x80000000u, 1, true), false },
            { "jpeg without frame", { 0xFF, 0xD8, 0xFF, 0xD9 }, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(ReadImageHeader(c.bytes).has_value(), c.accepted) << c.what;
        // Accepted headers report the sizes written into them.
        EXPECT_EQ(ReadImageHeader(Gif(3, 2, true))->width, 3u);
        EXPECT_EQ(ReadImageHeader(Png(7, 5, true))->height, 5u);
        // The structure is right but the pixel data is not: the decoder refuses it.
        EXPECT_FALSE(UIImage::imageWithData(Png(7, 5, true)));
        EXPECT_FALSE(UIImage::imageWithData(Png(MaxImageSide, MaxImageSide, true)));
    }

    TEST(ImageDecode, RandomBytesGiveNothing)
    {
        // A fixed seed makes the 1000 cases the same on every run.
        std::mt19937 random(20240517);
        const Bytes prefixes[] = { {}, { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A },
            { 0xFF, 0xD8, 0xFF }, { 'G', 'I', 'F', '8', '9', 'a' }, { 'B', 'M' } };
        for (int i = 0; i < 1000; ++i) {
            // Cases cycle through the five prefixes, so each signature, and the empty prefix,
            // heads 200 cases of up to 599 random bytes.
            Bytes bytes = prefixes[i % std::size(prefixes)];
            const std::size_t length = random() % 600;
            for (std::size_t n = 0; n < length; ++n)
                bytes.push_back(std::uint8_t(random()));
            EXPECT_FALSE(UIImage::imageWithData(bytes)) << "case " << i;
        }
    }

    TEST(ImageDecode, TruncatedFilesGiveNothing)
    {
        for (const Fixture& f : Fixtures) {
            const Bytes whole = ReadBytes(FixturePath(f.file));
            // The fixture must be over 64 bytes, so that size minus 2 cannot wrap and the
            // near-whole lengths stay above the short fixed ones.
            ASSERT_GT(whole.size(), 64u);
            std::vector<std::size_t> lengths { 0, 1, 2, 8, 16, 33, whole.size() - 2,
                whole.size() - 1 };
            // Adds about 37 evenly spaced cut points from byte 40 onward, each short of the whole
            // file.
            for (std::size_t n = 40; n < whole.size(); n += whole.size() / 37 + 1)
                lengths.push_back(n);
            for (std::size_t n : lengths) {
                const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
                EXPECT_FALSE(UIImage::imageWithData(cut)) << f.file << " cut to " << n;
            }
        }
    }

    // Damaged pixel data does reach the decoders; whatever they make of it, they must not crash
    // or overrun (the sanitizers watch this case).
    TEST(ImageDecode, DamagedFilesNeverCrash)
    {
        std::mt19937 random(7);
        for (const Fixture& f : Fixtures) {
            const Bytes whole = ReadBytes(FixturePath(f.file));
            for (int round = 0; round < 150; ++round) {
                Bytes damaged = whole;
                // One to eight byte changes per round, 150 rounds per fixture.
                const int flips = 1 + int(random() % 8);
                for (int k = 0; k < flips; ++k)
                    damaged[random() % damaged.size()] ^= std::uint8_t(1 + random() % 255);
                const UIImageRef image = UIImage::imageWithData(damaged);
                // A decoder may accept damaged data, but any image it makes must stay within
                // MaxImageSide.
                if (image) {
                    EXPECT_LE(image->size().width, MaxImageSide);
                    EXPECT_LE(image->size().height, MaxImageSide);
                }
            }
        }
    }

} // namespace
} // namespace platform
