/*
 * Holds what a navigation bar shows for one screen; each setter runs on the main thread and ends
 * by asking UIView for a redraw, as the item is not a view with a display of its own to mark
 * changed.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UINavigationItem::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UINavigationItem, Object>("UINavigationItem").Register();
    return info;
}

UINavigationItem::UINavigationItem() = default;

UINavigationItem::UINavigationItem(std::optional<std::string> title)
    : itemTitle(std::move(title))
{
}

void UINavigationItem::setTitle(std::optional<std::string> title)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Title and back-button setters skip unchanged values; the title view and bar button setters
    // request a redraw even when given the same object, and every animated flag is ignored.
    if (title == itemTitle)
        return;
    itemTitle = std::move(title);
    UIView::RequestRedraw();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    CALYXO_ASSERT_MAIN_THREAD();
    viewInTitle = Ref<UIView>(std::move(view));
    UIView::RequestRedraw();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    right = Ref<UIBarButtonItem>(std::move(item));
    UIView::RequestRedraw();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    left = Ref<UIBarButtonItem>(std::move(item));
    UIView::RequestRedraw();
}

void UINavigationItem::setHidesBackButton(bool hides, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (hides == hidesBack)
        return;
    hidesBack = hides;
    UIView::RequestRedraw();
}

} // namespace platform
