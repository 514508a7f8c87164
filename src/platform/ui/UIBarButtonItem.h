#pragma once

#include "platform/foundation/Monitor.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum UIBarButtonItemStyle : int {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,
};

class UIBarButtonItem;
using UIBarButtonItemHandler = std::function<void(const std::shared_ptr<UIBarButtonItem>& sender)>;

// A button on a toolbar or a navigation bar. Not a view: the bar that holds it draws it.
// Setters run on the main thread; isEnabled may be read from any thread. Code that locks the
// item while changing it uses its monitor().
class UIBarButtonItem : public virtual Object {
    CALYXO_OBJECT
public:
    using HandlerId = std::uint64_t;

    UIBarButtonItem();
    UIBarButtonItem(std::optional<std::string> title, UIBarButtonItemStyle style,
        UIBarButtonItemHandler clicked = nullptr);
    UIBarButtonItem(
        UIImageRef image, UIBarButtonItemStyle style, UIBarButtonItemHandler clicked = nullptr);

    const std::optional<std::string>& title() const { return itemTitle; }
    void setTitle(std::optional<std::string> title);
    const UIImageRef& image() const { return itemImage; }
    void setImage(UIImageRef image);
    UIBarButtonItemStyle style() const { return itemStyle; }
    void setStyle(UIBarButtonItemStyle style);
    bool isEnabled() const { return enabled.load(); }
    void setEnabled(bool enabled);
    int tag() const { return itemTag; }
    void setTag(int tag) { itemTag = tag; }

    // Clicked handlers, in the order added; a failure escaping one is reported and dropped.
    HandlerId AddHandler(UIBarButtonItemHandler handler);
    void RemoveHandler(HandlerId id);
    // What a click does (the screen and the test driver call it): the handlers run unless the
    // item is disabled.
    void Click();

    Monitor& monitor() const { return lock; }

    // Bumped on every visible change, so a bar knows to redraw.
    std::uint64_t Revision() const { return revision; }

private:
    void Changed();

    std::optional<std::string> itemTitle;
    UIImageRef itemImage;
    UIBarButtonItemStyle itemStyle = UIBarButtonItemStylePlain;
    std::atomic<bool> enabled { true };
    int itemTag = 0;
    struct Handler {
        HandlerId id;
        UIBarButtonItemHandler call;
    };
    std::vector<Handler> handlers;
    HandlerId nextHandler = 1;
    mutable Monitor lock;
    std::uint64_t revision = 0;
};

} // namespace platform
