/*
 * Holds a bar button item's state and runs its clicks. Each setter runs on the main thread and
 * ignores a value equal to the current one. A real change goes through Changed, which bumps the
 * revision and asks for a redraw, so the bar holding the item can compare revisions on its next
 * pass. Click handlers are kept in a list with increasing ids. Click runs a copy of that list, so
 * a handler can add or remove handlers while the click is under way.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"
#include "platform/ui/UIView.h"

namespace platform {

const ClassInfo& UIBarButtonItem::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UIBarButtonItem, Object>("UIBarButtonItem").Register();
    return info;
}

UIBarButtonItem::UIBarButtonItem() = default;

UIBarButtonItem::UIBarButtonItem(
    std::optional<std::string> title, UIBarButtonItemStyle style, UIBarButtonItemHandler clicked)
    : itemTitle(std::move(title))
    , itemStyle(style)
{
    // A null handler is not stored. A given one takes id 1, since nextHandler starts at 1, and
    // later AddHandler calls continue from 2.
    if (clicked)
        handlers.push_back(Handler { nextHandler++, std::move(clicked) });
}

UIBarButtonItem::UIBarButtonItem(
    UIImageRef image, UIBarButtonItemStyle style, UIBarButtonItemHandler clicked)
    : itemImage(std::move(image))
    , itemStyle(style)
{
    if (clicked)
        handlers.push_back(Handler { nextHandler++, std::move(clicked) });
}

void UIBarButtonItem::Changed()
{
    ++revision;
    // The bars that hold items are drawn as a whole; they learn of the change at the next pass.
    UIView::RequestRedraw();
}

void UIBarButtonItem::setTitle(std::optional<std::string> title)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // An equal value returns early, leaving the revision and the redraw request alone; the other
    // setters follow the same rule.
    if (title == itemTitle)
        return;
    itemTitle = std::move(title);
    Changed();
}

void UIBarButtonItem::setImage(UIImageRef image)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (image == itemImage)
        return;
    itemImage = std::move(image);
    Changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (style == itemStyle)
        return;
    itemStyle = style;
    Changed();
}

void UIBarButtonItem::setEnabled(bool value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // exchange stores the new value and returns the old one in one atomic step, so only a real
    // flip counts as a change.
    if (enabled.exchange(value) != value)
        Changed();
}

UIBarButtonItem::HandlerId UIBarButtonItem::AddHandler(UIBarButtonItemHandler handler)
{
    CALYXO_ASSERT_MAIN_THREAD();
    HandlerId id = nextHandler++;
    handlers.push_back(Handler { id, std::move(handler) });
    return id;
}

void UIBarButtonItem::RemoveHandler(HandlerId id)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // An unknown or already removed id erases nothing.
    std::erase_if(handlers, [id](const Handler& h) { return h.id == id; });
}

void UIBarButtonItem::Click()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    // Every handler present at the click runs, even one that an earlier handler removes during the
    // loop. One added during the loop waits for the next click.
    std::vector<Handler> current = handlers;
    // The same self is passed to every handler as the sender.
    auto self = SharedAs<UIBarButtonItem>();
    for (const Handler& h : current)
        uidetail::Dispatch("bar button item handler", [&] { h.call(self); });
}

} // namespace platform
