// Draws the bundle's images (each at scale 1 and 2) and the image fixtures of the tests. Every
// picture is drawn here from shapes: the program ships no artwork of its own or anyone else's.
//
//   calyxo_image_gen BUNDLE_IMAGES_FOLDER FIXTURES_FOLDER

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Color {
    double r, g, b, a = 1;
};

// The one accent colour of the look; the flat greys around it.
constexpr Color Accent { 0.07, 0.49, 0.60 };
constexpr Color Ink { 0.12, 0.14, 0.17 };
constexpr Color Mute { 0.62, 0.64, 0.67 };
constexpr Color White { 1, 1, 1 };

void Use(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Chevron(cairo_t* cr, double x, double y, double w, double h, double width, Color c)
{
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y + h / 2);
    cairo_line_to(cr, x, y + h);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Use(cr, c);
    cairo_stroke(cr);
}

// A five-pointed star filling a 20-point square, filled or drawn as its outline.
void StarOutline(cairo_t* cr, Color c, bool filled)
{
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 9 : 3.8;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double x = 10 + radius * std::cos(angle), y = 10.5 + radius * std::sin(angle);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    Use(cr, c);
    if (filled) {
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A right-pointing triangle inside the box.
void PlayTriangle(cairo_t* cr, double x, double y, double w, double h, Color c)
{
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y + h / 2);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    Use(cr, c);
    cairo_fill(cr);
}

// Two upright bars inside the box.
void PauseBars(cairo_t* cr, double x, double y, double w, double h, Color c)
{
    const double bar = w * 0.36;
    cairo_rectangle(cr, x, y, bar, h);
    cairo_rectangle(cr, x + w - bar, y, bar, h);
    Use(cr, c);
    cairo_fill(cr);
}

// A circle of arrows around the centre of a 24-point square; one arrow head closes it.
void RepeatLoop(cairo_t* cr, Color c)
{
    cairo_arc(cr, 12, 12, 7.5, 0.35, 2 * M_PI - 0.35);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Use(cr, c);
    cairo_stroke(cr);
    const double tipX = 12 + 7.5 * std::cos(-0.35), tipY = 12 + 7.5 * std::sin(-0.35);
    cairo_move_to(cr, tipX + 3.5, tipY - 0.5);
    cairo_line_to(cr, tipX - 1, tipY - 3.5);
    cairo_line_to(cr, tipX - 0.5, tipY + 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

struct BundleImage {
    std::string name;
    int width; // points
    int height;
    std::function<void(cairo_t*)> draw; // in points, top left origin
};

// Later pictures of the program go into this list.
// An eighth note filling most of a 32-point square.
void Note(cairo_t* cr, Color c)
{
    Use(cr, c);
    cairo_arc(cr, 11, 23, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, 14.5, 6, 2.5, 17);
    cairo_fill(cr);
    cairo_move_to(cr, 17, 6);
    cairo_curve_to(cr, 21, 8, 25, 10, 24, 16);
    cairo_curve_to(cr, 23, 12, 20, 11, 17, 11);
    cairo_close_path(cr);
    cairo_fill(cr);
}

std::vector<BundleImage> BundleImages()
{
    return {
        // Stretched with caps of 30 points: everything that must not stretch lies in the outer
        // 30 points, the middle row and column are flat. Opaque: an alert hides what lies behind.
        { "AlertBackdrop", 80, 80,
            [](cairo_t* cr) {
                RoundedRect(cr, 1, 1, 78, 78, 12);
                Use(cr, Ink);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 1.5);
                Use(cr, Accent);
                cairo_stroke(cr);
            } },
        { "Checkmark", 14, 14,
            [](cairo_t* cr) {
                cairo_move_to(cr, 2, 7.5);
                cairo_line_to(cr, 5.5, 11);
                cairo_line_to(cr, 12, 3.5);
                cairo_set_line_width(cr, 2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                Use(cr, Accent);
                cairo_stroke(cr);
            } },
        // The queue row of the entry that plays.
        { "PlayingMark", 14, 14,
            [](cairo_t* cr) {
                cairo_move_to(cr, 3, 2);
                cairo_line_to(cr, 12, 7);
                cairo_line_to(cr, 3, 12);
                cairo_close_path(cr);
                Use(cr, Accent);
                cairo_fill(cr);
            } },
        { "CellFavoriteOff", 20, 20, [](cairo_t* cr) { StarOutline(cr, Mute, false); } },
        { "CellFavoriteOn", 20, 20, [](cairo_t* cr) { StarOutline(cr, Accent, true); } },
        { "EditButton", 24, 24,
            [](cairo_t* cr) {
                for (double y : { 7.0, 12.0, 17.0 }) {
                    cairo_move_to(cr, 5, y);
                    cairo_line_to(cr, 19, y);
                }
                cairo_set_line_width(cr, 2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, White);
                cairo_stroke(cr);
            } },
        { "EditDoneButton", 24, 24,
            [](cairo_t* cr) {
                cairo_move_to(cr, 5, 12.5);
                cairo_line_to(cr, 10, 17.5);
                cairo_line_to(cr, 19, 6.5);
                cairo_set_line_width(cr, 2.5);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                Use(cr, White);
                cairo_stroke(cr);
            } },
        { "DisclosureIndicator", 9, 13, [](cairo_t* cr) { Chevron(cr, 2, 1.5, 5, 10, 2, Mute); } },
        { "DetailDisclosureButton", 29, 29,
            [](cairo_t* cr) {
                cairo_arc(cr, 14.5, 14.5, 11, 0, 2 * M_PI);
                Use(cr, Accent);
                cairo_fill(cr);
                Chevron(cr, 12.5, 9.5, 4, 10, 2.2, White);
            } },
        // The play and pause buttons, by the state they leave the player in: the toolbar's while
        // stopped, playing and paused, then the larger ones of the second screen.
        { "play-stopped", 24, 24, [](cairo_t* cr) { PlayTriangle(cr, 6, 4, 14, 16, White); } },
        { "pause", 24, 24, [](cairo_t* cr) { PauseBars(cr, 6, 5, 12, 14, White); } },
        { "play-paused", 24, 24,
            [](cairo_t* cr) {
                PlayTriangle(cr, 6, 4, 14, 16, White);
                cairo_arc(cr, 19, 19, 3, 0, 2 * M_PI);
                Use(cr, Accent);
                cairo_fill(cr);
            } },
        { "pause-large", 44, 44, [](cairo_t* cr) { PauseBars(cr, 12, 10, 20, 24, Accent); } },
        { "play-large", 44, 44, [](cairo_t* cr) { PlayTriangle(cr, 13, 9, 22, 26, Accent); } },
        // Repeat off is the loop in grey; one entry adds a dot in the loop, the whole queue fills
        // the loop with the accent.
        { "repeat-off", 24, 24, [](cairo_t* cr) { RepeatLoop(cr, Mute); } },
        { "repeat-one", 24, 24,
            [](cairo_t* cr) {
                RepeatLoop(cr, Accent);
                cairo_arc(cr, 12, 12, 2.2, 0, 2 * M_PI);
                cairo_fill(cr);
            } },
        { "repeat-all", 24, 24,
            [](cairo_t* cr) {
                cairo_arc(cr, 12, 12, 10.5, 0, 2 * M_PI);
                Use(cr, { Accent.r, Accent.g, Accent.b, 0.3 });
                cairo_fill(cr);
                RepeatLoop(cr, Accent);
            } },
        // The small cover while nothing plays: a note on a dark square.
        { "idle-cover", 97, 97,
            [](cairo_t* cr) {
                cairo_rectangle(cr, 0, 0, 97, 97);
                Use(cr, Ink);
                cairo_fill(cr);
                cairo_arc(cr, 40, 64, 10, 0, 2 * M_PI);
                Use(cr, Mute);
                cairo_fill(cr);
                cairo_rectangle(cr, 47, 24, 4, 40);
                cairo_fill(cr);
                cairo_move_to(cr, 51, 24);
                cairo_line_to(cr, 66, 32);
                cairo_line_to(cr, 66, 38);
                cairo_line_to(cr, 51, 30);
                cairo_close_path(cr);
                cairo_fill(cr);
            } },
        // A record on a flat grey square: the cover of an item that has none.
        { "NoCoverImage", 160, 160,
            [](cairo_t* cr) {
                cairo_rectangle(cr, 0, 0, 160, 160);
                Use(cr, Ink);
                cairo_fill(cr);
                cairo_arc(cr, 80, 80, 56, 0, 2 * M_PI);
                Use(cr, Mute);
                cairo_fill(cr);
                cairo_arc(cr, 80, 80, 14, 0, 2 * M_PI);
                Use(cr, Accent);
                cairo_fill(cr);
            } },
        // Laid over the mirrored cover (stretched to its view): clear under the cover, then
        // darkening into the black screen below.
        { "ReflectionOverlay", 240, 30,
            [](cairo_t* cr) {
                cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, 30);
                cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0);
                cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0.85);
                cairo_rectangle(cr, 0, 0, 240, 30);
                cairo_set_source(cr, fade);
                cairo_fill(cr);
                cairo_pattern_destroy(fade);
            } },
        // The browse rows: a note for a song (accent once its audio is cached), a star for the
        // favourites, two crossing arrows for the random list, stacked lines for a playlist.
        { "song", 32, 32, [](cairo_t* cr) { Note(cr, Ink); } },
        { "song-cached", 32, 32,
            [](cairo_t* cr) {
                Note(cr, Accent);
                cairo_arc(cr, 26, 26, 4, 0, 2 * M_PI);
                Use(cr, Accent);
                cairo_fill(cr);
            } },
        { "favorites", 32, 32,
            [](cairo_t* cr) {
                cairo_scale(cr, 1.6, 1.6);
                StarOutline(cr, Accent, true);
            } },
        { "random-list", 32, 32,
            [](cairo_t* cr) {
                cairo_move_to(cr, 5, 9);
                cairo_curve_to(cr, 14, 9, 18, 23, 27, 23);
                cairo_move_to(cr, 5, 23);
                cairo_curve_to(cr, 14, 23, 18, 9, 27, 9);
                cairo_set_line_width(cr, 2.2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, Ink);
                cairo_stroke(cr);
                for (double y : { 9.0, 23.0 }) {
                    cairo_move_to(cr, 28, y);
                    cairo_line_to(cr, 23, y - 4);
                    cairo_line_to(cr, 23, y + 4);
                    cairo_close_path(cr);
                    cairo_fill(cr);
                }
            } },
        { "playlist", 32, 32,
            [](cairo_t* cr) {
                for (double y : { 8.0, 14.0, 20.0 }) {
                    cairo_move_to(cr, 5, y);
                    cairo_line_to(cr, 19, y);
                }
                cairo_set_line_width(cr, 2.2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, Ink);
                cairo_stroke(cr);
                PlayTriangle(cr, 19, 17, 9, 10, Accent);
            } },
        // The toolbar and screen buttons that show an icon instead of a title.
        { "stop", 24, 24,
            [](cairo_t* cr) {
                RoundedRect(cr, 6, 6, 12, 12, 1.5);
                Use(cr, White);
                cairo_fill(cr);
            } },
        // Two crossing arrows.
        { "shuffle", 24, 24,
            [](cairo_t* cr) {
                cairo_move_to(cr, 3, 7);
                cairo_curve_to(cr, 11, 7, 12, 17, 19, 17);
                cairo_move_to(cr, 3, 17);
                cairo_curve_to(cr, 11, 17, 12, 7, 19, 7);
                cairo_set_line_width(cr, 2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, White);
                cairo_stroke(cr);
                for (double y : { 7.0, 17.0 }) {
                    cairo_move_to(cr, 22, y);
                    cairo_line_to(cr, 17.5, y - 3.5);
                    cairo_line_to(cr, 17.5, y + 3.5);
                    cairo_close_path(cr);
                    cairo_fill(cr);
                }
            } },
        // A person: head and shoulders.
        { "artists", 24, 24,
            [](cairo_t* cr) {
                cairo_arc(cr, 12, 8, 4, 0, 2 * M_PI);
                Use(cr, White);
                cairo_fill(cr);
                cairo_arc(cr, 12, 22, 8, M_PI, 2 * M_PI);
                cairo_close_path(cr);
                cairo_fill(cr);
            } },
        // Lines of a list with a note beside them.
        { "playlists", 24, 24,
            [](cairo_t* cr) {
                for (double y : { 6.0, 11.0, 16.0 }) {
                    cairo_move_to(cr, 3, y);
                    cairo_line_to(cr, 13, y);
                }
                cairo_set_line_width(cr, 2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, White);
                cairo_stroke(cr);
                cairo_arc(cr, 17, 18, 3, 0, 2 * M_PI);
                cairo_fill(cr);
                cairo_rectangle(cr, 18.5, 5, 2, 13);
                cairo_fill(cr);
            } },
        // A magnifying glass.
        { "search", 24, 24,
            [](cairo_t* cr) {
                cairo_arc(cr, 10, 10, 6, 0, 2 * M_PI);
                cairo_move_to(cr, 14.5, 14.5);
                cairo_line_to(cr, 20, 20);
                cairo_set_line_width(cr, 2.2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, White);
                cairo_stroke(cr);
            } },
        // A list struck through by a cross.
        { "clear-queue", 24, 24,
            [](cairo_t* cr) {
                for (double y : { 6.0, 11.0, 16.0 }) {
                    cairo_move_to(cr, 3, y);
                    cairo_line_to(cr, 12, y);
                }
                cairo_move_to(cr, 15, 13);
                cairo_line_to(cr, 21, 19);
                cairo_move_to(cr, 21, 13);
                cairo_line_to(cr, 15, 19);
                cairo_set_line_width(cr, 2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, White);
                cairo_stroke(cr);
            } },
        // The second screen's skip buttons: two triangles against a bar.
        { "skip-next", 44, 44,
            [](cairo_t* cr) {
                PlayTriangle(cr, 9, 13, 12, 18, Accent);
                PlayTriangle(cr, 20, 13, 12, 18, Accent);
                cairo_rectangle(cr, 32, 13, 3, 18);
                cairo_fill(cr);
            } },
        { "skip-previous", 44, 44,
            [](cairo_t* cr) {
                cairo_translate(cr, 44, 0);
                cairo_scale(cr, -1, 1);
                PlayTriangle(cr, 9, 13, 12, 18, Accent);
                PlayTriangle(cr, 20, 13, 12, 18, Accent);
                cairo_rectangle(cr, 32, 13, 3, 18);
                cairo_fill(cr);
            } },
        // Back to the queue: a list in a rounded frame.
        { "show-playlist", 24, 24,
            [](cairo_t* cr) {
                RoundedRect(cr, 3, 4, 18, 16, 2.5);
                cairo_set_line_width(cr, 1.6);
                Use(cr, White);
                cairo_stroke(cr);
                for (double y : { 9.0, 12.0, 15.0 }) {
                    cairo_move_to(cr, 7, y);
                    cairo_line_to(cr, 17, y);
                }
                cairo_set_line_width(cr, 1.6);
                cairo_stroke(cr);
            } },
        // A gear: a toothed ring around a hole.
        { "settings", 24, 24,
            [](cairo_t* cr) {
                for (int i = 0; i < 8; ++i) {
                    const double angle = i * M_PI / 4;
                    cairo_save(cr);
                    cairo_translate(cr, 12, 12);
                    cairo_rotate(cr, angle);
                    cairo_rectangle(cr, -1.8, -10, 3.6, 5);
                    cairo_restore(cr);
                }
                Use(cr, White);
                cairo_fill(cr);
                cairo_arc(cr, 12, 12, 6.5, 0, 2 * M_PI);
                cairo_arc_negative(cr, 12, 12, 2.8, 2 * M_PI, 0);
                cairo_fill(cr);
            } },
        // The favourite mark of the second screen, on its dark panel.
        { "favorite-off", 32, 32,
            [](cairo_t* cr) {
                cairo_scale(cr, 1.6, 1.6);
                StarOutline(cr, Mute, false);
            } },
        { "favorite-on", 32, 32,
            [](cairo_t* cr) {
                cairo_scale(cr, 1.6, 1.6);
                StarOutline(cr, Accent, true);
            } },
        // Behind the track information: three widening sound arcs, drawn faint by their view.
        { "watermark", 213, 107,
            [](cairo_t* cr) {
                cairo_set_line_width(cr, 7);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                Use(cr, Mute);
                for (double radius : { 22.0, 42.0, 62.0 }) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, 120, 53.5, radius, -M_PI / 4, M_PI / 4);
                }
                cairo_stroke(cr);
                cairo_arc(cr, 120, 53.5, 9, 0, 2 * M_PI);
                cairo_fill(cr);
            } },
    };
}

bool WritePng(cairo_surface_t* surface, const std::string& path)
{
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "image-gen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool DrawBundle(const std::string& folder)
{
    for (const BundleImage& image : BundleImages()) {
        for (int scale : { 1, 2 }) {
            cairo_surface_t* surface = cairo_image_surface_create(
                CAIRO_FORMAT_ARGB32, image.width * scale, image.height * scale);
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, scale, scale);
            image.draw(cr);
            cairo_destroy(cr);
            const std::string path = folder + "/" + image.name + (scale == 2 ? "@2x" : "") + ".png";
            const bool written = WritePng(surface, path);
            cairo_surface_destroy(surface);
            if (!written)
                return false;
        }
    }
    return true;
}

// Four quadrants of distinct colours, so a test can tell top from bottom and left from right.
cairo_surface_t* Quadrants(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const double w = width / 2.0, h = height / 2.0;
    const Color colors[4]
        = { { 0.9, 0.1, 0.1 }, { 0.1, 0.8, 0.2 }, { 0.1, 0.2, 0.9 }, { 0.95, 0.95, 0.2 } };
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, (i % 2) * w, (i / 2) * h, w, h);
        Use(cr, colors[i]);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// An opaque cairo surface as an RGB pixbuf for the savers gdk-pixbuf has.
GdkPixbuf* ToPixbuf(cairo_surface_t* surface)
{
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    const unsigned char* in = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            __builtin_memcpy(&pixel, in + y * stride + 4 * x, 4);
            guchar* p = out + y * rowstride + 3 * x;
            p[0] = guchar(pixel >> 16);
            p[1] = guchar(pixel >> 8);
            p[2] = guchar(pixel);
        }
    }
    return pixbuf;
}

bool Save(GdkPixbuf* pixbuf, const std::string& path, const char* type)
{
    GError* error = nullptr;
    const bool saved = type == std::string("jpeg")
        ? gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, "quality", "90", nullptr)
        : gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr);
    if (!saved) {
        std::fprintf(
            stderr, "image-gen: cannot write %s: %s\n", path.c_str(), error ? error->message : "?");
        g_clear_error(&error);
    }
    return saved;
}

// A red top half over a blue bottom half, so a test can tell whether a picture was turned over.
cairo_surface_t* Bands(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 0, 0, width, height / 2.0);
    Use(cr, { 1, 0, 0 });
    cairo_fill(cr);
    cairo_rectangle(cr, 0, height / 2.0, width, height / 2.0);
    Use(cr, { 0, 0, 1 });
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

bool DrawFixtures(const std::string& folder)
{
    bool ok = true;
    cairo_surface_t* bands = Bands(500, 300);
    ok = WritePng(bands, folder + "/bands-500x300.png") && ok;
    cairo_surface_destroy(bands);

    cairo_surface_t* photo = Quadrants(500, 300);
    GdkPixbuf* photoPixbuf = ToPixbuf(photo);
    ok = Save(photoPixbuf, folder + "/quadrants-500x300.jpg", "jpeg") && ok;
    g_object_unref(photoPixbuf);
    cairo_surface_destroy(photo);

    cairo_surface_t* art = Quadrants(48, 43);
    ok = WritePng(art, folder + "/quadrants-48x43.png") && ok;
    GdkPixbuf* artPixbuf = ToPixbuf(art);
    ok = Save(artPixbuf, folder + "/quadrants-48x43.bmp", "bmp") && ok;
    g_object_unref(artPixbuf);
    cairo_surface_destroy(art);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUNDLE_IMAGES_FOLDER FIXTURES_FOLDER\n", argv[0]);
        return 2;
    }
    const bool ok = DrawBundle(argv[1]) && DrawFixtures(argv[2]);
    return ok ? 0 : 1;
}
