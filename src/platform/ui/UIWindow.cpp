/*
 * Keeps the key window as a weak pointer shared by all windows, so the application, not this file,
 * decides how long the window lives. makeKeyAndVisible records it, hands it to the application and
 * shows it.
 */
#include "platform/ui/UIWindow.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIThread.h"

namespace platform {

namespace {
    std::weak_ptr<UIWindow> theKeyWindow; // main thread
}

const ClassInfo& UIWindow::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIWindow, UIView>("UIWindow").Register();
    return info;
}

UIWindow::UIWindow()
    : UIView(UIScreen::mainScreen().bounds())
{
}

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
{
}

void UIWindow::makeKeyAndVisible()
{
    CALYXO_ASSERT_MAIN_THREAD();
    auto self = SharedAs<UIWindow>();
    theKeyWindow = self;
    UIApplication::sharedApplication()->KeepWindow(self);
    setHidden(false);
    setNeedsDisplay();
}

// False when there is no key window or it has been destroyed.
bool UIWindow::isKeyWindow() const { return theKeyWindow.lock().get() == this; }

Ref<UIWindow> UIWindow::keyWindow() { return Ref<UIWindow>(theKeyWindow.lock()); }

} // namespace platform
