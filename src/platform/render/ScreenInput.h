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
class UITextField;
}

namespace platform::render {

// The keys the screen acts on. The letters act only with Control (select all, copy, cut,
// paste); typed text comes as text.
enum class ScreenKey { Backspace, Delete, Return, Tab, Escape, Left, Right, Home, End, A, C, X, V };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
};

// Where cut and copied text goes and where paste reads from. Main thread.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void SetText(const std::string& text) = 0;
    // Nothing when the clipboard holds no text.
    virtual std::optional<std::string> Text() = 0;
};

// Turns the pointer and the keyboard into what a finger and the keyboard do on the key window:
// taps on the view under the pointer (hidden views, views at alpha 0 and views that take no
// touches are passed through; while an alert is shown only the alert takes touches), slider
// drags, switch toggles, table taps and editing controls, bar button clicks, the back button,
// scrolling by wheel and by drag, and typing and editing in the first responder (a click places
// its caret, Shift extends the selection). Points are screen points. Main thread; independent of
// any window, so tests drive it directly; without a clipboard of the window's it keeps one of
// its own.
class ScreenInput {
public:
    ScreenInput();
    void SetClipboard(std::shared_ptr<Clipboard> clipboard);

    void MouseDown(CGPoint point, KeyModifiers modifiers = {});
    void MouseMove(CGPoint point);
    void MouseUp(CGPoint point);
    // delta in points; positive y moves the content up (shows what lies below).
    void Wheel(CGPoint point, CGPoint delta);
    // A turn of the wheel by notches (signed as Wheel's delta): each moves WheelLinesPerNotch
    // lines, a line being a row of a table and a line of the system font in other scroll views.
    void WheelTurned(CGPoint point, CGPoint notches);
    static constexpr int WheelLinesPerNotch = 3;
    // UTF-8 text for the first-responder field.
    void TextTyped(const std::string& text);
    void KeyPressed(ScreenKey key, KeyModifiers modifiers = {});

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

    void EditField(UITextField& field, ScreenKey key, KeyModifiers modifiers);

    std::shared_ptr<Clipboard> clipboard;
    std::optional<Target> pressed;
    KeyModifiers pressModifiers;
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
