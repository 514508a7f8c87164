#pragma once

namespace platform {

// An RGBA colour with components in 0..1, not premultiplied. A plain value: copy it freely, from
// any thread.
struct UIColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const UIColor&, const UIColor&) = default;

    // Components outside 0..1 are clamped.
    static UIColor colorWithRed(double red, double green, double blue, double alpha);
    static UIColor colorWithWhite(double white, double alpha);

    static UIColor blackColor() { return { 0, 0, 0, 1 }; }
    static UIColor whiteColor() { return { 1, 1, 1, 1 }; }
    static UIColor lightGrayColor() { return { 2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1 }; }
    static UIColor clearColor() { return { 0, 0, 0, 0 }; }

    // Our own look: the one accent colour of the bundle artwork and the backgrounds of controls
    // that sit on table rows, of the picker screen and of the web view.
    static UIColor accentColor();
    static UIColor controlBackgroundColor();
    static UIColor pickerBackgroundColor();
    static UIColor webViewBackgroundColor();
};

} // namespace platform
