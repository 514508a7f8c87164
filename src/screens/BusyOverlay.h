#pragma once

#include <memory>
#include <vector>

namespace platform {
class UIActivityIndicatorView;
class UIView;
}

// The busy state of a screen while work runs for it: some of its views ignore touches, its
// spinner runs, and an overlay (the dimming label, with its cancel button where there is one)
// covers it. The references are weak, so a screen left meanwhile is skipped rather than kept.
// Main thread only.
class BusyOverlay {
public:
    BusyOverlay(std::vector<std::weak_ptr<platform::UIView>> inertViews,
        std::weak_ptr<platform::UIActivityIndicatorView> spinner,
        std::vector<std::weak_ptr<platform::UIView>> overlayViews);

    // Touches off, the spinner running, the overlay shown.
    void Show() const;
    // Uncover, then RestoreTouches.
    void Hide() const;
    // The overlay hidden and the spinner stopped; the views still ignore touches.
    void Uncover() const;
    void RestoreTouches() const;

private:
    std::vector<std::weak_ptr<platform::UIView>> inertViews;
    std::weak_ptr<platform::UIActivityIndicatorView> spinner;
    std::vector<std::weak_ptr<platform::UIView>> overlayViews;
};
