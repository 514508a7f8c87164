/*
 * Registers a navigation controller delegate whose one callback does nothing.
 */
#include "core/NavContDelegate.h"

#include "platform/runtime/ClassInfo.h"

const platform::ClassInfo& NavContDelegate::StaticClass()
{
    // Registered once; the selector string ties the platform's will-show callback to
    // willShowViewController.
    static const platform::ClassInfo& info
        = platform::ClassBuilder<NavContDelegate, platform::UINavigationControllerDelegate>(
            "NavContDelegate")
              .Selector("navigationController:willShowViewController:animated:",
                  &NavContDelegate::willShowViewController)
              .Register();
    return info;
}

void NavContDelegate::willShowViewController(const platform::Ref<platform::UINavigationController>&,
    const platform::Ref<platform::UIViewController>&, bool)
{
}
