#pragma once

// The look of every control kind, as functions over plain values so the view renderer, the
// benchmark and tests draw the same shapes. All coordinates are points in cr's user space
// (y down); every function leaves cr's state (source, path, clip, transform) as it found it.
// Flat shapes, one accent colour, nothing else.

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;

namespace platform::render {

// The palette. Text is near-black on light surfaces; bars carry the accent.
struct Look {
    static UIColor Accent() { return UIColor::accentColor(); }
    static UIColor Ink() { return { 0.10, 0.11, 0.12, 1 }; }
    static UIColor SecondaryInk() { return { 0.42, 0.44, 0.46, 1 }; }
    static UIColor Placeholder() { return { 0.62, 0.63, 0.65, 1 }; }
    static UIColor Separator() { return { 0.84, 0.85, 0.86, 1 }; }
    static UIColor Surface() { return { 1, 1, 1, 1 }; }
    static UIColor GroupedBackground() { return UIColor::pickerBackgroundColor(); }
    static UIColor ToolbarBackground() { return { 0.95, 0.96, 0.96, 1 }; }
    // Toolbars are dark and carry light content, like the navigation bar's.
    static UIColor ToolbarBar() { return { 0.13, 0.15, 0.17, 1 }; }
    static UIColor StatusStrip() { return { 0.08, 0.09, 0.10, 1 }; }
    static UIColor Destructive() { return { 0.80, 0.18, 0.16, 1 }; }
    static UIColor Dim() { return { 0, 0, 0, 0.45 }; }
    static UIColor Selection() { return { 0.07, 0.49, 0.60, 0.18 }; }
    // Disabled controls draw at this opacity.
    static constexpr double DisabledAlpha = 0.35;
};

// WCAG 2 relative luminance of an opaque colour, and the contrast ratio of two (1 to 21).
double RelativeLuminance(const UIColor& color);
double ContrastRatio(const UIColor& a, const UIColor& b);
// Ink or white, whichever reads better on an opaque background.
UIColor ReadableInk(const UIColor& background);

void SetColor(cairo_t* cr, const UIColor& color, double alpha = 1);
void FillRect(cairo_t* cr, CGRect rect, const UIColor& color);
// FillRect, leaving out the whole device pixels of covered: what is painted opaquely later. The
// pixels it does fill get what FillRect gives them. Any transform but a scale and an offset
// fills everything.
void FillRectUncovered(
    cairo_t* cr, CGRect rect, const UIColor& color, const cairo_region_t* covered);

// Drawing between its making and its end is shown faded by alpha as one: through an offscreen
// group when alpha is below 1 (overlapping parts must not show through each other), straight
// onto the target otherwise. The group covers only extent (with a margin) when one is given:
// what is drawn must lie inside it.
class Faded {
public:
    Faded(cairo_t* cr, double alpha, std::optional<CGRect> extent = std::nullopt);
    ~Faded();
    Faded(const Faded&) = delete;
    Faded& operator=(const Faded&) = delete;

private:
    cairo_t* cr;
    double alpha;
};
void FillRoundedRect(cairo_t* cr, CGRect rect, double radius, const UIColor& color);
void StrokeRoundedRect(cairo_t* cr, CGRect rect, double radius, const UIColor& color, double width);
// A one-point line along the bottom (or top) edge of rect.
void HairlineBottom(cairo_t* cr, CGRect rect, const UIColor& color, double inset = 0);
void HairlineTop(cairo_t* cr, CGRect rect, const UIColor& color);

// How a text is placed in a rectangle.
struct TextStyle {
    UIFontRef font;
    UIColor color = Look::Ink();
    int alignment = 0; // 0 left, 1 centre, 2 right (as label alignments)
    UILineBreakMode lineBreak = UILineBreakModeTailTruncation;
    int numberOfLines = 1; // 0: as many as fit
};
// Draws text inside rect, centred vertically, clipped to rect on the nearest device pixels (a
// text whose ink lies inside gets no clip). An empty text or a font of nothing draws nothing.
void DrawText(cairo_t* cr, std::string_view text, CGRect rect, const TextStyle& style);
// The width text takes in one line.
double TextWidth(std::string_view text, const UIFontRef& font);
// How DrawText lays text out in rect: the width it takes and whether it was cut short with an
// ellipsis.
struct TextFit {
    double width = 0;
    bool truncated = false;
};
TextFit FitText(std::string_view text, CGRect rect, const TextStyle& style);

// Table cell accessories and editing controls, each centred in rect.
void DrawDisclosureIndicator(cairo_t* cr, CGRect rect);
void DrawDetailDisclosureButton(cairo_t* cr, CGRect rect);
void DrawCheckmark(cairo_t* cr, CGRect rect);
void DrawDeleteControl(cairo_t* cr, CGRect rect);
void DrawReorderControl(cairo_t* cr, CGRect rect);

// A slider: the track across rect, filled with the accent up to fraction (0..1), and the thumb.
void DrawSlider(cairo_t* cr, CGRect rect, double fraction, bool enabled);
// The thumb's centre for a fraction, and the fraction for an x (clamped); input uses both.
double SliderThumbX(CGRect rect, double fraction);
double SliderFractionAtX(CGRect rect, double x);

void DrawSwitch(cairo_t* cr, CGRect rect, bool on, bool enabled);

// Twelve spokes; phase (0..1) turns the bright spoke round. A stopped indicator shows no
// highlight.
void DrawActivityIndicator(cairo_t* cr, CGRect rect, double phase, bool animating);

// A one-line entry: the box, then the text (bullets when secure) or the placeholder, scrolled
// left by scroll points, the selection behind the text and the caret while editing. Positions
// are characters (code points) of the text.
struct TextFieldLook {
    std::string text;
    std::optional<std::string> placeholder;
    bool secure = false;
    bool editing = false;
    bool enabled = true;
    std::size_t caret = 0;
    std::size_t selectionStart = 0;
    std::size_t selectionLength = 0;
    double scroll = 0;
};
void DrawTextField(cairo_t* cr, CGRect rect, const TextFieldLook& field);
// One bullet per character of text (UTF-8 code points).
std::string SecureText(std::string_view text);
// The room of a field's line inside its box (rect), and the font it is drawn in.
CGRect TextFieldTextRect(CGRect rect);
UIFontRef TextFieldFont(CGRect rect);
// How far from the start of the unscrolled line the boundary before a character lies.
double TextFieldOffsetOf(const TextFieldLook& field, CGRect rect, std::size_t position);
// The character boundary nearest to x (rect's coordinates, as drawn with the field's scroll).
std::size_t TextFieldPositionAt(const TextFieldLook& field, CGRect rect, double x);
// The scroll nearest to field.scroll that shows the caret and leaves no room after the text's
// end that the text could fill.
double TextFieldScrollShowingCaret(const TextFieldLook& field, CGRect rect);

// A bar button: its title or image; the done style is filled with the accent. onBar tells
// whether it sits on a bar with light content (the navigation bar, a toolbar) or on a light
// surface.
struct BarButtonLook {
    std::optional<std::string> title;
    UIImageRef image;
    bool enabled = true;
    bool done = false;
    bool onBar = false;
};
void DrawBarButton(cairo_t* cr, CGRect rect, const BarButtonLook& item);
// The width an item takes on a bar.
double BarButtonWidth(const BarButtonLook& item);
// A back button: a chevron and the previous screen's title.
void DrawBackButton(cairo_t* cr, CGRect rect, std::string_view title);
double BackButtonWidth(std::string_view title);

// The fonts the renderer uses for texts of its own.
UIFontRef BarTitleFont();
UIFontRef BarItemFont();

} // namespace platform::render
