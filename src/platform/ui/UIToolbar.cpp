/*
 * Registers the toolbar class with the runtime and stores its bar button items, marking the
 * toolbar for redraw each time they are replaced.
 */
#include "platform/ui/UIToolbar.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UIToolbar::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIToolbar, UIView>("UIToolbar").Register();
    return info;
}

UIToolbar::UIToolbar() = default;

UIToolbar::UIToolbar(CGRect frame)
    : UIView(frame)
{
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    barItems = std::move(items);
    DisplayChanged();
}

} // namespace platform
