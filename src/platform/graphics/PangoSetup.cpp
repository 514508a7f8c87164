#include "platform/graphics/PangoSetup.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace platform::detail {

PangoContext* NewTextContext()
{
    // The default cairo font map is per thread, which is what pango's thread rules ask for.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Rounded positions would make a width depend on the scale the text is drawn at.
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

PangoFontDescription* NewFontDescription(const UIFont& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.familyName().c_str());
    pango_font_description_set_weight(
        description, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    return description;
}

} // namespace platform::detail
