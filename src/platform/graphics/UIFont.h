#pragma once

#include "platform/foundation/Ref.h"

#include <string>
#include <string_view>

namespace platform {

class UIFont;
using UIFontRef = Ref<UIFont>;

// A font face at a size in points. Every face comes from fonts-dejavu-core: the system font is
// DejaVu Sans, the bold system font DejaVu Sans Bold, and named fonts go through one table
// (in UIFont.cpp). Immutable; usable from any thread. Releasing a font is dropping its handle.
class UIFont {
public:
    // Sizes that are not finite or not above zero give nothing.
    static UIFontRef systemFontOfSize(double pointSize);
    static UIFontRef boldSystemFontOfSize(double pointSize);
    // Accepted names: "DejaVu Sans", "DejaVu Sans Bold", "DejaVu Serif", and the short names
    // "Sans", "Sans Bold", "Serif" (exact, case-sensitive). Any other name gives nothing.
    static UIFontRef fontWithName(std::string_view fontName, double pointSize);

    // The table's name of this face ("DejaVu Sans Bold" for the bold system font).
    const std::string& fontName() const { return name; }
    // The fontconfig family and weight the face is drawn with.
    const std::string& familyName() const { return family; }
    bool isBold() const { return bold; }
    double pointSize() const { return size; }

    // The same face at another size (nothing for a size systemFontOfSize would refuse).
    UIFontRef fontWithSize(double pointSize) const;

    // Ascent above the baseline, descent below it and the height of one line, in points, as
    // pango lays the face out at 72 dpi.
    double ascender() const;
    double descender() const;
    double lineHeight() const;

    UIFont(std::string name, std::string family, bool bold, double pointSize);

private:
    std::string name;
    std::string family;
    bool bold;
    double size;
};

} // namespace platform
