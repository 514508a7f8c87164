/*
 * Show and Hide switch a screen's busy state across three sets of weakly held views: the views
 * that stop taking touches, the spinner, and the overlay views. Each step locks each weak pointer
 * and skips any view that is already gone. Hide is Uncover followed by RestoreTouches, and callers
 * may call these apart to lift the overlay while touches stay off.
 */
#include "screens/BusyOverlay.h"

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIView.h"

using namespace platform;

BusyOverlay::BusyOverlay(std::vector<std::weak_ptr<UIView>> inertViews,
    std::weak_ptr<UIActivityIndicatorView> spinner, std::vector<std::weak_ptr<UIView>> overlayViews)
    : inertViews(std::move(inertViews))
    , spinner(std::move(spinner))
    , overlayViews(std::move(overlayViews))
{
}

void BusyOverlay::Show() const
{
    for (const auto& weak : inertViews)
        if (auto view = weak.lock())
            view->setUserInteractionEnabled(false);
    if (auto wait = spinner.lock())
        wait->startAnimating();
    for (const auto& weak : overlayViews)
        if (auto view = weak.lock())
            view->setHidden(false);
}

void BusyOverlay::Hide() const
{
    // The overlay and the spinner go first, and touches come back only after that.
    Uncover();
    RestoreTouches();
}

void BusyOverlay::Uncover() const
{
    for (const auto& weak : overlayViews)
        if (auto view = weak.lock())
            view->setHidden(true);
    if (auto wait = spinner.lock())
        wait->stopAnimating();
}

void BusyOverlay::RestoreTouches() const
{
    for (const auto& weak : inertViews)
        if (auto view = weak.lock())
            view->setUserInteractionEnabled(true);
}
