/*
 * Keeps the indicator's visibility in step with its animating flag and its hidesWhenStopped
 * setting; every change checks that it runs on the main thread.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UIActivityIndicatorView::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UIActivityIndicatorView, UIView>("UIActivityIndicatorView").Register();
    return info;
}

UIActivityIndicatorView::UIActivityIndicatorView() { StartHidden(); }

UIActivityIndicatorView::UIActivityIndicatorView(CGRect frame)
    : UIView(frame)
{
    StartHidden();
}

void UIActivityIndicatorView::startAnimating()
{
    CALYXO_ASSERT_MAIN_THREAD();
    animating = true;
    setHidden(false);
    DisplayChanged();
}

void UIActivityIndicatorView::stopAnimating()
{
    CALYXO_ASSERT_MAIN_THREAD();
    animating = false;
    // Starting always shows the view, but stopping hides it only when hidesWhenStopped is on.
    if (hidesStopped)
        setHidden(true);
    DisplayChanged();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on)
{
    CALYXO_ASSERT_MAIN_THREAD();
    hidesStopped = on;
    // Turning the option off leaves a hidden stopped indicator hidden; only turning it on changes
    // visibility here.
    if (on && !animating)
        setHidden(true);
}

} // namespace platform
