/*
 * Keeps navigation items as a stack whose last entry is the top item; the changing methods mark
 * the display changed and ignore their animated flag. The back button shows only with at least two
 * items and a top item that neither hides it nor has a left button, and PressBack runs the
 * installed action only in that state.
 */
#include "platform/ui/UINavigationBar.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

namespace platform {

const ClassInfo& UINavigationBar::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UINavigationBar, UIView>("UINavigationBar").Register();
    return info;
}

UINavigationBar::UINavigationBar() = default;

UINavigationBar::UINavigationBar(CGRect frame)
    : UIView(frame)
{
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    stack = std::move(items);
    DisplayChanged();
}

void UINavigationBar::pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // A null item is ignored here; setItems stores its vector as given.
    if (!item)
        return;
    stack.push_back(std::move(item));
    DisplayChanged();
}

void UINavigationBar::popNavigationItemAnimated(bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (stack.empty())
        return;
    stack.pop_back();
    DisplayChanged();
}

Ref<UINavigationItem> UINavigationBar::topItem() const
{
    return stack.empty() ? nullptr : Ref<UINavigationItem>(stack.back());
}

Ref<UINavigationItem> UINavigationBar::backItem() const
{
    // The item just below the top: with three items it is stack[1]; with fewer than two there is
    // none.
    return stack.size() < 2 ? nullptr : Ref<UINavigationItem>(stack[stack.size() - 2]);
}

bool UINavigationBar::ShowsBackButton() const
{
    return stack.size() >= 2 && !stack.back()->hidesBackButton()
        && !stack.back()->leftBarButtonItem();
}

std::optional<std::string> UINavigationBar::BackButtonTitle() const
{
    if (!ShowsBackButton())
        return std::nullopt;
    return backItem()->title();
}

void UINavigationBar::PressBack()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (ShowsBackButton() && backAction)
        backAction();
}

std::optional<std::string> UINavigationBar::DisplayedText() const
{
    if (stack.empty())
        return std::nullopt;
    return stack.back()->title();
}

} // namespace platform
