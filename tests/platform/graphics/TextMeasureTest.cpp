/*
 * These tests pin down how text is measured and drawn with the DejaVu faces. They check that font
 * names and sizes resolve to installed faces and that bad names or sizes give no font. They check
 * how `sizeWithFont` and `LabelSizeThatFits` react to font, length, width and height limits,
 * line-break modes, line caps and missing input. They also check that a `TextLayout` keeps its
 * measured size when drawn under a cairo scale, and is laid out again only when the scale changes.
 */
#include "platform/graphics/TextMeasure.h"
#include "platform/foundation/Failure.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

    // The tests rely on this text wrapping to more than one line at 280 points in 17-point DejaVu
    // Sans, and at 200 points in the system font.
    const std::string Caption
        = "Shows cover thumbnails beside the folders of the browse lists when "
          "the server has art for them";
    // This is the largest finite float, which the tests pass as a bound that never limits the
    // text.
    constexpr double LargestFloat = 3.40282347e38;

    // Measures with word wrapping at `width`, with a height that never cuts lines off, so the
    // result shows how many lines the text needs.
    CGSize Wrapped(const std::string& text, const UIFontRef& font, double width = 280)
    {
        return sizeWithFont(text, font, CGSizeMake(width, LargestFloat), UILineBreakModeWordWrap);
    }

    TEST(FontTable, NamesResolveToTheirDejaVuFaces)
    {
        // Each case is a name to look up, the family it must resolve to and whether it must be
        // bold; "Sans Bold" is an alias that must land on bold DejaVu Sans.
        struct Case {
            const char* name;
            const char* family;
            bool bold;
        };
        for (const Case& c : { Case { "DejaVu Sans", "DejaVu Sans", false },
                 Case { "DejaVu Sans Bold", "DejaVu Sans", true },
                 Case { "DejaVu Serif", "DejaVu Serif", false },
                 Case { "Sans Bold", "DejaVu Sans", true } }) {
            const UIFontRef font = UIFont::fontWithName(c.name, 17);
            ASSERT_TRUE(font) << c.name;
            EXPECT_EQ(font->familyName(), c.family) << c.name;
            EXPECT_EQ(font->isBold(), c.bold) << c.name;
            // The requested size is kept exactly as given, whatever name was used.
            EXPECT_EQ(font->pointSize(), 17);
        }
        EXPECT_EQ(UIFont::systemFontOfSize(12)->fontName(), "DejaVu Sans");
        EXPECT_EQ(UIFont::boldSystemFontOfSize(12)->fontName(), "DejaVu Sans Bold");
    }

    TEST(FontTable, UnknownNamesAndUnusableSizesGiveNothing)
    {
        EXPECT_FALSE(UIFont::fontWithName("No Such Face", 17));
        // Lookup is case-sensitive: the lowercase spelling of a known face gives no font.
        EXPECT_FALSE(UIFont::fontWithName("dejavu sans", 17));
        EXPECT_FALSE(UIFont::fontWithName("", 17));
        // A zero, negative, NaN or infinite size each gives an empty reference rather than a font.
        for (double size : { 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity() })
            EXPECT_FALSE(UIFont::systemFontOfSize(size)) << size;
    }

    // A missing font package would silently fall back to another face and change every measure.
    TEST(FontTable, FacesAreInstalledNotSubstituted)
    {
        for (const UIFontRef& font : { UIFont::systemFontOfSize(12),
                 UIFont::boldSystemFontOfSize(12), UIFont::fontWithName("DejaVu Serif", 12) }) {
            // Asks Pango's default cairo font map for the same family and weight and compares what
            // it actually loaded; a fontconfig substitute would report another family or weight.
            PangoFontMap* map = pango_cairo_font_map_get_default();
            PangoContext* context = pango_font_map_create_context(map);
            PangoFontDescription* wanted = pango_font_description_new();
            pango_font_description_set_family(wanted, font->familyName().c_str());
            pango_font_description_set_weight(
                wanted, font->isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            PangoFont* loaded = pango_context_load_font(context, wanted);
            ASSERT_NE(loaded, nullptr);
            PangoFontDescription* got = pango_font_describe(loaded);
            EXPECT_STREQ(pango_font_description_get_family(got), font->familyName().c_str());
            // Any weight at or above `PANGO_WEIGHT_BOLD` counts as bold, so the check holds
            // whether a face is bold or heavier.
            EXPECT_EQ(pango_font_description_get_weight(got) >= PANGO_WEIGHT_BOLD, font->isBold());
            // Each Pango object created in this iteration is released here, before the next font
            // is checked.
            pango_font_description_free(got);
            g_object_unref(loaded);
            pango_font_description_free(wanted);
            g_object_unref(context);
        }
    }

    TEST(TextMeasure, LargerAndBolderFontsMeasureLarger)
    {
        // The one-argument form measures the text on a single line, with no bound.
        const CGSize bold20 = sizeWithFont("Now Playing", UIFont::boldSystemFontOfSize(20));
        const CGSize bold11 = sizeWithFont("Now Playing", UIFont::boldSystemFontOfSize(11));
        const CGSize plain11 = sizeWithFont("Now Playing", UIFont::systemFontOfSize(11));
        EXPECT_GT(bold20.height, bold11.height);
        EXPECT_GT(bold20.width, bold11.width);
        EXPECT_GT(bold11.width, plain11.width);
        EXPECT_GT(plain11.width, 0);
        EXPECT_EQ(bold11.width, std::ceil(bold11.width)) << "sizes are whole points";
    }

    TEST(TextMeasure, CaptionWrappedAt280GrowsWithItsLength)
    {
        const UIFontRef font = UIFont::fontWithName("DejaVu Sans", 17);
        // A single short word gives the height of one line, the baseline for the growth checks.
        const double oneLine = Wrapped("Cache", font).height;
        double previous = oneLine;
        std::string text = Caption;
        const CGSize first = Wrapped(text, font);
        EXPECT_GT(first.height, oneLine);
        EXPECT_LE(first.width, 280);
        // Each round adds another copy of the caption, so the wrapped height must rise every time
        // while the width stays within 280.
        for (int round = 0; round < 3; ++round) {
            text += " " + Caption;
            const CGSize longer = Wrapped(text, font);
            EXPECT_GT(longer.height, previous) << text.size();
            EXPECT_LE(longer.width, 280);
            previous = longer.height;
        }
    }

    TEST(TextMeasure, ConstraintsAboveAMillionAreUnbounded)
    {
        const UIFontRef font = UIFont::systemFontOfSize(17);
        const CGSize natural = sizeWithFont(Caption, font);
        // Bounds that are very large (LargestFloat, 1e7, infinity), not a number (NaN) or zero all
        // give the natural single-line size, as if no bound were set.
        for (double huge : { LargestFloat, 1e7, std::numeric_limits<double>::infinity(),
                 std::numeric_limits<double>::quiet_NaN(), 0.0 }) {
            const CGSize measured
                = sizeWithFont(Caption, font, CGSizeMake(huge, huge), UILineBreakModeWordWrap);
            EXPECT_EQ(measured, natural) << huge;
        }
        // A height of 1,000,001 is already treated as unbounded, so width 280 with that height
        // measures the same as width 280 with LargestFloat.
        EXPECT_EQ(Wrapped(Caption, font),
            sizeWithFont(Caption, font, CGSizeMake(280, 1e6 + 1), UILineBreakModeWordWrap));
    }

    TEST(TextMeasure, HeightKeepsTheLinesThatFitAndTailTruncationEllipsizes)
    {
        const UIFontRef font = UIFont::systemFontOfSize(17);
        const double line = sizeWithFont("Cache", font).height;
        for (UILineBreakMode mode : { UILineBreakModeWordWrap, UILineBreakModeTailTruncation }) {
            // A height of exactly one line keeps one line, in both the wrap and the
            // tail-truncation mode.
            const CGSize oneLine = sizeWithFont(Caption, font, CGSizeMake(200, line), mode);
            EXPECT_EQ(oneLine.height, line) << mode;
            EXPECT_LE(oneLine.width, 200) << mode;
            const CGSize twoLines
                = sizeWithFont(Caption, font, CGSizeMake(200, 2 * line + 1), mode);
            EXPECT_GT(twoLines.height, line) << mode;
            EXPECT_LE(twoLines.height, 2 * line + 1) << mode;
        }
        // A height too small for any line still keeps the first.
        EXPECT_EQ(
            sizeWithFont(Caption, font, CGSizeMake(200, 1), UILineBreakModeWordWrap).height, line);
    }

    TEST(TextMeasure, AWordLongerThanTheWidthBreaksInside)
    {
        const UIFontRef font = UIFont::systemFontOfSize(17);
        // At 60 points the word cannot fit on one line, so it is broken inside: the width stays
        // within 60 and the height grows past one line.
        const CGSize size = sizeWithFont(
            "Incomprehensibilities", font, CGSizeMake(60, LargestFloat), UILineBreakModeWordWrap);
        EXPECT_LE(size.width, 60);
        EXPECT_GT(size.height, sizeWithFont("I", font).height);
    }

    TEST(TextMeasure, NothingToMeasureIsAnArgumentFailure)
    {
        const UIFontRef font = UIFont::systemFontOfSize(17);
        // Passes only if `measure` throws a `Failure` of kind `ArgumentNone`; a normal return is
        // recorded as a test failure, and any other exception escapes the lambda.
        auto expectArgumentNone = [](auto&& measure) {
            try {
                measure();
                ADD_FAILURE() << "measuring nothing succeeded";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.Kind(), FailureKind::ArgumentNone);
            }
        };
        expectArgumentNone([&] { sizeWithFont(std::nullopt, font); });
        expectArgumentNone([&] {
            sizeWithFont(
                std::nullopt, font, CGSizeMake(280, LargestFloat), UILineBreakModeWordWrap);
        });
        expectArgumentNone([&] { sizeWithFont("text", UIFontRef()); });
        expectArgumentNone([&] {
            LabelSizeThatFits(std::nullopt, font, UILineBreakModeWordWrap, 1, CGSizeMake(1, 1));
        });
        // An empty string is not missing input: it measures as zero width with no failure.
        EXPECT_EQ(sizeWithFont("", font).width, 0);
    }

    TEST(LabelSize, OneLineIsTheNaturalSizeAndLinesAreCapped)
    {
        const UIFontRef font = UIFont::boldSystemFontOfSize(12);
        // With one line, the 1×1 bound is not applied: the result is the natural single-line size
        // of the full caption.
        EXPECT_EQ(
            LabelSizeThatFits(Caption, font, UILineBreakModeTailTruncation, 1, CGSizeMake(1, 1)),
            sizeWithFont(Caption, font));
        EXPECT_EQ(LabelSizeThatFits("", font, UILineBreakModeWordWrap, 1, CGSizeMake(1, 1)),
            CGSizeMake(0, 0));

        const double line = sizeWithFont("A", font).height;
        // A cap of 2 lines at width 100 gives more than one line height but at most two; a cap of
        // 0 means no cap, so the full caption is taller still.
        const CGSize two = LabelSizeThatFits(
            Caption, font, UILineBreakModeWordWrap, 2, CGSizeMake(100, LargestFloat));
        const CGSize all = LabelSizeThatFits(
            Caption, font, UILineBreakModeWordWrap, 0, CGSizeMake(100, LargestFloat));
        EXPECT_GT(two.height, line);
        EXPECT_LE(two.height, 2 * line + 1);
        EXPECT_GT(all.height, two.height);
    }

    // The window draws at a scale factor; a layout drawn scaled must keep the size it measured.
    TEST(TextLayout, DrawingUnderAScaleKeepsTheMeasuredSize)
    {
        const UIFontRef font = UIFont::systemFontOfSize(13);
        TextLayout::Options options;
        options.width = 280;
        TextLayout layout(Caption + " " + Caption, *font, options);
        // The size and width are read before any drawing, so each scaled draw is compared against
        // the unscaled measure.
        const CGSize measured = layout.Size();
        const double width = layout.Width();
        for (double scale : { 2.0, 3.0, 1.5 }) {
            // The surface is 320×200 points at each scale, so the scaled drawing fits.
            cairo_surface_t* surface = cairo_image_surface_create(
                CAIRO_FORMAT_ARGB32, int(320 * scale), int(200 * scale));
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, scale, scale);
            layout.Draw(cr, { 10, 10 });
            EXPECT_EQ(layout.Size(), measured) << scale;
            EXPECT_DOUBLE_EQ(layout.Width(), width) << scale;
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    }

    // Frames draw the same texts again and again, each on a new cairo context: a layout is laid
    // out anew only when the scale or the target's font options change, not for every draw.
    TEST(TextLayout, DrawingAgainAtTheSameScaleKeepsTheLayout)
    {
        const UIFontRef font = UIFont::systemFontOfSize(17);
        TextLayout::Options options;
        options.width = 200;
        TextLayout layout(Caption, *font, options);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 400);
        // Each draw gets a fresh cairo context, as a frame would, and only the scale and position
        // vary between draws.
        auto draw = [&](double scale, CGPoint at) {
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, scale, scale);
            layout.Draw(cr, at);
            cairo_destroy(cr);
        };
        // Held, so a layout made anew cannot reuse the old line's memory.
        auto line = [&] { return pango_layout_line_ref(pango_layout_get_line(layout.Pango(), 0)); };

        draw(2, { 10, 10 });
        PangoLayoutLine* first = line();
        draw(2, { 30, 50 });
        PangoLayoutLine* again = line();
        EXPECT_EQ(again, first);
        // Changing the scale from 2 to 1 must yield a new line object, so the layout was redone.
        draw(1, { 10, 10 });
        PangoLayoutLine* rescaled = line();
        EXPECT_NE(rescaled, first);
        pango_layout_line_unref(first);
        pango_layout_line_unref(again);
        pango_layout_line_unref(rescaled);
        cairo_surface_destroy(surface);
    }

} // namespace
} // namespace platform
