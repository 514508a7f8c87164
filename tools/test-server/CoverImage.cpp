/*
 * Writes a 96-by-96 test cover whose appearance is decided entirely by a 64-bit pattern. DrawCover
 * turns the pattern into a packed RGB buffer. WriteJpegCover and WritePngCover each encode that
 * buffer row by row through libjpeg or libpng into a file held by OpenFile, which closes the file
 * when the writer returns or throws.
 */
#include "CoverImage.h"

#include "platform/foundation/Failure.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <vector>

namespace testserver {

using platform::Failure;
using platform::FailureKind;

namespace {

    constexpr int CoverSize = 96;

    // Bits 0–23 set the first colour, the second colour is its complement, and bits 24–27 set the
    // band width, from 8 to 23; higher bits never affect the image. For example, 0x05FF0000 gives
    // first (0,0,255), second (255,255,0) and band 8+5=13.
    std::vector<unsigned char> DrawCover(std::uint64_t pattern)
    {
        unsigned char first[3] = { static_cast<unsigned char>(pattern),
            static_cast<unsigned char>(pattern >> 8), static_cast<unsigned char>(pattern >> 16) };
        unsigned char second[3] = { static_cast<unsigned char>(255 - first[0]),
            static_cast<unsigned char>(255 - first[1]),
            static_cast<unsigned char>(255 - first[2]) };
        int band = 8 + static_cast<int>((pattern >> 24) % 16);
        // Rows are tightly packed at 96*3=288 bytes each, which is the layout both encoders read
        // directly.
        std::vector<unsigned char> pixels(CoverSize * CoverSize * 3);
        for (int y = 0; y < CoverSize; ++y)
            for (int x = 0; x < CoverSize; ++x) {
                // Pixels with the same x+y fall in the same band, so the bands run diagonally.
                // With band 13, sums 0–12 use the first colour and 13–25 use the second.
                const unsigned char* colour = ((x + y) / band) % 2 ? second : first;
                for (int c = 0; c < 3; ++c)
                    pixels[(y * CoverSize + x) * 3 + c] = colour[c];
            }
        return pixels;
    }

    // The file is opened for binary writing, which truncates any existing file. The constructor
    // throws on null, so the destructor always closes a real handle, including when a writer
    // throws.
    struct OpenFile {
        explicit OpenFile(const std::filesystem::path& path)
            : file(std::fopen(path.c_str(), "wb"))
        {
            if (!file)
                throw Failure(FailureKind::Io, "can't write " + path.string());
        }
        ~OpenFile() { std::fclose(file); }
        FILE* file;
    };

} // namespace

void WriteJpegCover(const std::filesystem::path& path, std::uint64_t pattern)
{
    auto pixels = DrawCover(pattern);
    OpenFile out(path);
    // Both structs start zeroed, and err must point to an error manager before
    // jpeg_create_compress is called.
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out.file);
    info.image_width = CoverSize;
    info.image_height = CoverSize;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so the colour space and component count have to be
    // set before this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances by one for each row written, so every pass hands libjpeg the row at
    // that offset.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[info.next_scanline * CoverSize * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    // The remaining compressed data is flushed here, before OpenFile's destructor closes the file.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

void WritePngCover(const std::filesystem::path& path, std::uint64_t pattern)
{
    auto pixels = DrawCover(pattern);
    OpenFile out(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // info is created only when png exists, so a single null check covers both allocations.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw Failure(FailureKind::Io, "can't start a PNG for " + path.string());
    }
    // libpng reports errors by jumping back to this point. Both structs are released here and the
    // error is turned into a Failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw Failure(FailureKind::Io, "writing " + path.string() + " failed");
    }
    png_init_io(png, out.file);
    // 8-bit RGB without interlacing matches DrawCover's layout, so each 288-byte row goes straight
    // to png_write_row.
    png_set_IHDR(png, info, CoverSize, CoverSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < CoverSize; ++y)
        png_write_row(png, &pixels[y * CoverSize * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

} // namespace testserver
