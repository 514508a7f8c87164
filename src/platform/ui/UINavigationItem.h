#pragma once

#include "platform/runtime/Object.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// What a navigation bar shows for one screen: a title (or a view in its place), the bar button
// items beside it and whether the back button is hidden. Main thread only.
class UINavigationItem : public virtual Object {
    CALYXO_OBJECT
public:
    UINavigationItem();
    explicit UINavigationItem(std::optional<std::string> title);

    const std::optional<std::string>& title() const { return itemTitle; }
    void setTitle(std::optional<std::string> title);
    const Ref<UIView>& titleView() const { return viewInTitle; }
    void setTitleView(std::shared_ptr<UIView> view);
    const Ref<UIBarButtonItem>& rightBarButtonItem() const { return right; }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const Ref<UIBarButtonItem>& leftBarButtonItem() const { return left; }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    bool hidesBackButton() const { return hidesBack; }
    void setHidesBackButton(bool hides, bool animated = false);

private:
    std::optional<std::string> itemTitle;
    Ref<UIView> viewInTitle;
    Ref<UIBarButtonItem> right;
    Ref<UIBarButtonItem> left;
    bool hidesBack = false;
};

} // namespace platform
