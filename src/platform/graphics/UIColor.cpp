/*
 * Builds colours from components, clamping each to 0..1, and supplies the program's fixed colours
 * for the accent and for control, picker and web view backgrounds.
 */
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
    // NaN fails every comparison, so it is mapped to 0 explicitly; 1.4 becomes 1 and -0.2 becomes
    // 0.
    double Clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
}

UIColor UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return { Clamp01(red), Clamp01(green), Clamp01(blue), Clamp01(alpha) };
}

UIColor UIColor::colorWithWhite(double white, double alpha)
{
    return colorWithRed(white, white, white, alpha);
}

UIColor UIColor::accentColor() { return { 0.07, 0.49, 0.60, 1 }; }

// Controls sit on white rows; matching the row keeps them flat.
UIColor UIColor::controlBackgroundColor() { return { 1, 1, 1, 1 }; }

UIColor UIColor::pickerBackgroundColor() { return { 0.92, 0.93, 0.94, 1 }; }

UIColor UIColor::webViewBackgroundColor() { return { 1, 1, 1, 1 }; }

} // namespace platform
