// Compiled with QT_NO_KEYWORDS (GLib headers).
#include "DigitWidth.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace krv {

namespace {

// The digit width of an 11 pt Calibri (Carlito, which has its metrics).
constexpr double kCalibriDigit = 7.434;

}  // namespace

// A missing family or a size outside 1 to 409 points falls back to the Calibri digit without
// asking Pango.
double MaxDigitWidth(const std::string& family, double points) {
    if (family.empty() || !std::isfinite(points) || points < 1.0 || points > 409.0)
        return kCalibriDigit;
    PangoFontMap* map = pango_cairo_font_map_get_default();  // shared, not owned
    PangoContext* context = pango_font_map_create_context(map);
    // At 96 dpi an 11 pt font is 14.67 pixels tall, so the extents come out in pixels.
    pango_cairo_context_set_resolution(context, 96.0);
    // Design widths, not widths rounded to the pixel grid.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    // Pango sizes are points times PANGO_SCALE.
    pango_font_description_set_size(font, static_cast<gint>(std::lround(points * PANGO_SCALE)));
    pango_layout_set_font_description(layout, font);
    int widest = 0;
    for (char d = '0'; d <= '9'; ++d) {
        // Each digit is laid out on its own; the length 1 is passed because &d has no terminator.
        pango_layout_set_text(layout, &d, 1);
        PangoRectangle logical;
        // Logical extents include the advance and are in Pango units, hence the division below.
        pango_layout_get_extents(layout, nullptr, &logical);
        widest = std::max(widest, logical.width);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    const double px = static_cast<double>(widest) / PANGO_SCALE;
    // A width of 0 for every digit falls back to the Calibri digit.
    return px > 0 ? px : kCalibriDigit;
}

}  // namespace krv
