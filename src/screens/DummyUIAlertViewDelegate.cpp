/*
 * Registers DummyUIAlertViewDelegate with the runtime under its own name, with an empty init and
 * willPresentAlertView. Each alert is restyled before it shows, and no tap handler is registered.
 */
#include "screens/DummyUIAlertViewDelegate.h"

#include "platform/runtime/ClassInfo.h"
#include "screens/RestyleAlert.h"

using namespace platform;

const ClassInfo& DummyUIAlertViewDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<DummyUIAlertViewDelegate, UIAlertViewDelegate>("DummyUIAlertViewDelegate")
              .Selector("init", [](DummyUIAlertViewDelegate&) {})
              .Selector("willPresentAlertView:", &DummyUIAlertViewDelegate::willPresentAlertView)
              .Register();
    return info;
}

void DummyUIAlertViewDelegate::willPresentAlertView(const Ref<UIAlertView>& alertView)
{
    RestyleAlert(alertView);
}
