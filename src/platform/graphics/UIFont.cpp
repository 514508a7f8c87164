/*
 * Resolves font names through a fixed table of DejaVu faces and reads font metrics from pango.
 * fontWithName is the only path that builds a font: the system font, the bold system font and
 * fontWithSize all go through it. So every font it returns has a table name and a finite size
 * above zero. Each metric call builds a fresh pango context and font description, and nothing is
 * cached between calls.
 */
#include "platform/graphics/UIFont.h"

#include "platform/graphics/PangoSetup.h"

#include <array>
#include <cmath>

namespace platform {

namespace {

    struct FontFace {
        std::string_view name;
        std::string_view family;
        bool bold;
    };

    // The only faces the program draws with; every named font resolves through this table.
    constexpr std::array<FontFace, 6> FontTable { {
        { "DejaVu Sans", "DejaVu Sans", false },
        { "DejaVu Sans Bold", "DejaVu Sans", true },
        { "DejaVu Serif", "DejaVu Serif", false },
        { "Sans", "DejaVu Sans", false },
        { "Sans Bold", "DejaVu Sans", true },
        { "Serif", "DejaVu Serif", false },
    } };

    constexpr std::string_view SystemFontName = "DejaVu Sans";
    constexpr std::string_view BoldSystemFontName = "DejaVu Sans Bold";

    bool UsableSize(double pointSize) { return std::isfinite(pointSize) && pointSize > 0; }

    struct Metrics {
        double ascent;
        double descent;
        double height;
    };

    Metrics MetricsOf(const UIFont& font)
    {
        PangoContext* context = detail::NewTextContext();
        PangoFontDescription* description = detail::NewFontDescription(font);
        // The context and description come from the same setup TextLayout uses, so these metrics
        // agree with measuring and drawing.
        PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
        Metrics result {
            pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE),
            pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE),
            pango_font_metrics_get_height(metrics) / double(PANGO_SCALE),
        };
        pango_font_metrics_unref(metrics);
        pango_font_description_free(description);
        g_object_unref(context);
        return result;
    }

} // namespace

UIFont::UIFont(std::string name, std::string family, bool bold, double pointSize)
    : name(std::move(name))
    , family(std::move(family))
    , bold(bold)
    , size(pointSize)
{
}

UIFontRef UIFont::fontWithName(std::string_view fontName, double pointSize)
{
    // NaN, infinities, zero and negative sizes give nothing before the table is searched.
    if (!UsableSize(pointSize))
        return nullptr;
    for (const FontFace& face : FontTable) {
        // The comparison is exact, so "sans" or "DejaVu Sans " match no entry.
        if (face.name == fontName)
            return UIFontRef(std::make_shared<UIFont>(
                std::string(face.name), std::string(face.family), face.bold, pointSize));
    }
    return nullptr;
}

UIFontRef UIFont::systemFontOfSize(double pointSize)
{
    return fontWithName(SystemFontName, pointSize);
}

UIFontRef UIFont::boldSystemFontOfSize(double pointSize)
{
    return fontWithName(BoldSystemFontName, pointSize);
}

// Looks this face up again by its table name, so the new font keeps the same family and weight.
UIFontRef UIFont::fontWithSize(double pointSize) const { return fontWithName(name, pointSize); }

// Each of these three calls builds and frees its own pango context, so reading all three does the
// lookup three times.
double UIFont::ascender() const { return MetricsOf(*this).ascent; }

double UIFont::descender() const { return MetricsOf(*this).descent; }

double UIFont::lineHeight() const { return MetricsOf(*this).height; }

} // namespace platform
