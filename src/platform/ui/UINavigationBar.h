#pragma once

#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A bar showing the top navigation item and, when there is an item below it that doesn't hide
// it, a back button titled after that item. A navigation controller keeps its bar's items in
// step with its screens.
class UINavigationBar : public UIView {
    CALYXO_OBJECT
public:
    UINavigationBar();
    explicit UINavigationBar(CGRect frame);

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return stack; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
    void pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated = false);
    void popNavigationItemAnimated(bool animated);
    Ref<UINavigationItem> topItem() const;
    Ref<UINavigationItem> backItem() const;

    // Whether the back button shows, and its title (the item below's title).
    bool ShowsBackButton() const;
    std::optional<std::string> BackButtonTitle() const;
    // What the back button does; the navigation controller that owns the bar installs it.
    void SetBackAction(std::function<void()> action) { backAction = std::move(action); }
    // The user's back button (the screen calls it): the installed action, when the button shows.
    void PressBack();

    std::optional<std::string> DisplayedText() const override;

private:
    std::vector<std::shared_ptr<UINavigationItem>> stack;
    std::function<void()> backAction;
};

} // namespace platform
