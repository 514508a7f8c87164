/*
 * Turns encoded image bytes into a CGImage in two stages: ImageFormat's header reader must accept
 * the bytes and name a format and size, then only that format's gdk-pixbuf loader decodes them. A
 * size-prepared handler and a final size check tie the decoded pixbuf to the header's width and
 * height, and FromPixbuf repacks its 8-bit RGB or RGBA rows as premultiplied cairo ARGB32 pixels.
 */
#include "platform/graphics/ImageDecoder.h"

#include "platform/graphics/ImageFormat.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform::detail {

namespace {

    const char* LoaderName(ImageFormat format)
    {
        switch (format) {
        case ImageFormat::Png:
            return "png";
        case ImageFormat::Jpeg:
            return "jpeg";
        case ImageFormat::Gif:
            return "gif";
        case ImageFormat::Bmp:
            return "bmp";
        }
        // Reached only for a value outside the four enumerators.
        return nullptr;
    }

    struct Expected {
        int width;
        int height;
        bool mismatch = false;
    };

    // The loader reports the image size here once it knows it, before pixels are decoded; a size
    // other than the header's marks the decode as failed.
    void OnSizePrepared(GdkPixbufLoader*, int width, int height, gpointer data)
    {
        auto* expected = static_cast<Expected*>(data);
        if (width != expected->width || height != expected->height)
            expected->mismatch = true;
    }

    CGImageRef FromPixbuf(const GdkPixbuf* pixbuf)
    {
        const int width = gdk_pixbuf_get_width(pixbuf);
        const int height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        // Only 8-bit samples with 3 or 4 interleaved channels are repacked; anything else gives
        // nothing.
        if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels != (alpha ? 4 : 3))
            return nullptr;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        // Flushing before writing the memory directly, and marking it dirty afterwards, keeps
        // cairo's view of the pixels in step.
        cairo_surface_flush(surface);
        const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
        const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y) {
            const guint8* in = pixels + std::size_t(y) * std::size_t(rowstride);
            auto* out
                = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
            for (int x = 0; x < width; ++x, in += channels) {
                // Without alpha a is 255 and each channel passes through unchanged; with a 128, a
                // channel of 200 becomes (25600 + 127) / 255 = 100.
                const std::uint32_t a = alpha ? in[3] : 255;
                // Premultiplied with rounding, as cairo expects.
                auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                out[x] = a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8
                    | premultiply(in[2]);
            }
        }
        cairo_surface_mark_dirty(surface);
        return CGImageRef(std::make_shared<CGImage>(surface));
    }

} // namespace

CGImageRef DecodeImage(std::span<const std::uint8_t> bytes)
{
    const auto header = ReadImageHeader(bytes);
    if (!header)
        return nullptr;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(LoaderName(header->format), &error);
    if (!loader) {
        g_clear_error(&error);
        return nullptr;
    }
    Expected expected { int(header->width), int(header->height) };
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &expected);
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    // The error is cleared after each call because GLib needs a null GError* for the next one.
    g_clear_error(&error);
    // Closing is needed on every path; its failure means the data ended early or was damaged.
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    CGImageRef image;
    // The pixbuf belongs to the loader; FromPixbuf copies its pixels before the loader is
    // released.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (written && closed && !expected.mismatch && pixbuf
        && gdk_pixbuf_get_width(pixbuf) == expected.width
        && gdk_pixbuf_get_height(pixbuf) == expected.height)
        image = FromPixbuf(pixbuf);
    g_object_unref(loader);
    return image;
}

} // namespace platform::detail
