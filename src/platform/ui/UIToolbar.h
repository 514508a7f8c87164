#pragma once

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <vector>

namespace platform {

// A bar of bar button items, left to right. Views may be added to it as to any view.
class UIToolbar : public UIView {
    CALYXO_OBJECT
public:
    UIToolbar();
    explicit UIToolbar(CGRect frame);

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return barItems; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> barItems;
};

} // namespace platform
