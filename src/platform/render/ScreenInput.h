#pragma once

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class UIBarButtonItem;
class UITableView;
}

namespace platform::render {

enum class ScreenKey { Backspace, Return, Tab, Escape };

// Turns the pointer and the keyboard into what a finger and the keyboard do on the key window:
// taps on the view under the pointer (hidden views, views at alpha 0 and views that take no
// touches are passed through; while an alert is shown only the alert takes touches), slider
// drags, switch toggles, table taps and editing controls, bar button clicks, the back button,
// scrolling by wheel and by drag, and typing into the first responder. Points are screen
// points. Main thread; independent of any window, so tests drive it directly.
class ScreenInput {
public:
    void MouseDown(CGPoint point);
    void MouseMove(CGPoint point);
    void MouseUp(CGPoint point);
    // delta in points; positive y moves the content up (shows what lies below).
    void Wheel(CGPoint point, CGPoint delta);
    // UTF-8 text for the first-responder field.
    void TextTyped(const std::string& text);
    void KeyPressed(ScreenKey key);

    // Points the pointer may travel before a press becomes a scroll.
    static constexpr CGFloat DragSlop = 6;

private:
    enum class Kind {
        None,
        Control,
        Slider,
        Row,
        Accessory,
        Delete,
        Reorder,
        BarItem,
        Back,
        AlertButton
    };
    struct Target {
        Kind kind = Kind::None;
        std::weak_ptr<UIView> view; // the control, cell, bar, toolbar or alert
        std::weak_ptr<UIBarButtonItem> item;
        CGRect area {}; // where the release must land, in the view's own coordinates
        int index = 0;
    };

    Target TargetAt(CGPoint point, std::shared_ptr<UIView>* hit) const;
    void SlideTo(CGPoint point);
    void ScrollBy(CGPoint delta);
    void Release(const Target& target, CGPoint point);

    std::optional<Target> pressed;
    std::weak_ptr<UIView> scroller; // the scroll view a press may drag
    CGPoint pressPoint {};
    CGPoint pressOffset {};
    bool scrolling = false;
    float slideStart = 0;
};

// The point in view's own coordinates (before its bounds origin) of a point of the screen,
// through every superview's frame, scroll offset and transform.
CGPoint ScreenToView(const UIView& view, CGPoint point);

// The frontmost view under the point that takes touches, or nothing.
std::shared_ptr<UIView> HitTest(CGPoint point);

} // namespace platform::render
