/*
 * Turns pointer, wheel and key events given in screen points into actions on the key window's
 * views. HitTest walks the view tree frontmost first through frames, scroll offsets and
 * transforms; TargetAt then climbs from the hit view to the first alert, slider, control, table
 * cell, navigation bar or toolbar and records the area a release must land in. MouseDown stores
 * that target with the press point and a scroll view the press may drag; MouseMove drags a slider
 * or, past DragSlop, scrolls; MouseUp passes the target to Release unless the press became a
 * scroll. Each call into the program's views goes through Deliver, so a failure is reported
 * instead of escaping into the event loop.
 */
#include "platform/render/ScreenInput.h"

#include "platform/foundation/RunLoop.h"
#include "platform/render/ControlDrawing.h"
#include "platform/render/ScreenLayout.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::render {

namespace {

    // The rectangle is half open: a point on its right or bottom edge is outside, so for x from 0
    // to 10 a point at x 10 misses and two touching rectangles never both claim it.
    bool Inside(CGRect r, CGPoint p)
    {
        return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width
            && p.y < r.origin.y + r.size.height;
    }

    // A point of the superview's content into the view's own coordinates.
    CGPoint ParentToLocal(const UIView& view, CGPoint p)
    {
        CGRect f = view.frame();
        CGPoint local { p.x - f.origin.x, p.y - f.origin.y };
        const CGAffineTransform& t = view.transform();
        if (t == CGAffineTransformIdentity)
            return local;
        // A zero determinant has no inverse; the returned (-1, -1) fails every Inside test, so the
        // view and its subviews are never hit.
        double det = t.a * t.d - t.b * t.c;
        if (det == 0)
            return { -1, -1 }; // a view squashed flat covers nothing
        // The transform turns about the centre, as it is drawn.
        double cx = f.size.width / 2, cy = f.size.height / 2;
        // Inverts the 2x2 matrix about the centre after taking off the translation. With a scale
        // of 2, a 100 by 100 frame at the origin and parent point (75, 50): x is 25, y is 0, det
        // is 4, giving (62.5, 50), half as far from the centre as on screen.
        double x = local.x - cx - t.tx, y = local.y - cy - t.ty;
        return { (t.d * x - t.c * y) / det + cx, (-t.b * x + t.a * y) / det + cy };
    }

    // A view failing this hides its whole subtree from hits, because Hit returns before it looks
    // at any subview.
    bool TakesTouches(const UIView& view)
    {
        return !view.isHidden() && view.alpha() > 0 && view.isUserInteractionEnabled();
    }

    // p is in the view's frame coordinates, before its bounds origin. A point outside the frame
    // misses even subviews that reach past it; adding the bounds origin turns p into content
    // coordinates, in which the subviews' frames lie.
    std::shared_ptr<UIView> Hit(const std::shared_ptr<UIView>& view, CGPoint p)
    {
        if (!TakesTouches(*view))
            return nullptr;
        CGSize size = view->frame().size;
        if (!Inside(CGRect { {}, size }, p))
            return nullptr;
        CGPoint origin = view->bounds().origin;
        CGPoint content { p.x + origin.x, p.y + origin.y };
        const auto& children = view->subviews();
        // Subviews are tried last to first, so the one added last, drawn on top, wins where
        // siblings overlap; when none claims the point the view itself is the hit.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto found = Hit(*it, ParentToLocal(**it, content)))
                return found;
        }
        return view;
    }

    template <typename T> std::shared_ptr<T> Nearest(std::shared_ptr<UIView> view)
    {
        // Starts at the view itself and climbs superviews, returning the first of type T, or
        // nothing at the root.
        for (; view; view = view->superview().Shared()) {
            if (auto found = std::dynamic_pointer_cast<T>(view))
                return found;
        }
        return nullptr;
    }

    std::shared_ptr<UITableView> TableOf(const UITableViewCell& cell)
    {
        // A cell counts as a table's only when its direct superview is the table.
        return std::dynamic_pointer_cast<UITableView>(cell.superview().Shared());
    }

    // The scroll view a drag or the wheel moves: the nearest one whose content is larger than
    // its frame along the axis asked.
    std::shared_ptr<UIScrollView> ScrollerAt(std::shared_ptr<UIView> view, bool vertical)
    {
        // A scroll view whose content fits along the asked axis is passed over and the climb goes
        // on to the scroll views around it.
        for (; view; view = view->superview().Shared()) {
            auto s = std::dynamic_pointer_cast<UIScrollView>(view);
            if (!s)
                continue;
            CGSize frame = s->frame().size, content = s->contentSize();
            if (vertical ? content.height > frame.height : content.width > frame.width)
                return s;
        }
        return nullptr;
    }

    CGPoint ClampedOffset(const UIScrollView& s, CGPoint offset)
    {
        // Keeps the offset between 0 and content minus frame on each axis: with content 1000 high
        // and a frame 400 high, y stays within 0 to 600. Content smaller than the frame gives an
        // upper bound of 0, so that axis is pinned to 0.
        CGSize frame = s.frame().size, content = s.contentSize();
        return { std::clamp(offset.x, 0.0, std::max(0.0, content.width - frame.width)),
            std::clamp(offset.y, 0.0, std::max(0.0, content.height - frame.height)) };
    }

    // Runs an action of the program's; a failure escaping it is reported, never thrown into the
    // window's event loop.
    template <typename F> void Deliver(const char* context, F&& action)
    {
        try {
            action();
        } catch (...) {
            RunLoop::ReportEscapedFailure(context, std::current_exception());
        }
    }

    // Depth first in subview order, which is the order Tab moves in. A view that takes no touches
    // is skipped with all it holds; a disabled field is skipped but its subviews are still
    // searched.
    void CollectFields(
        const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<UITextField>>& out)
    {
        if (!TakesTouches(*view))
            return;
        if (auto field = std::dynamic_pointer_cast<UITextField>(view); field && field->isEnabled())
            out.push_back(field);
        for (const auto& child : view->subviews())
            CollectFields(child, out);
    }

    // The clipboard of a screen without a window.
    class OwnClipboard : public Clipboard {
    public:
        void SetText(const std::string& text) override { held = text; }
        std::optional<std::string> Text() override { return held; }

    private:
        // Empty until the first SetText, so Text gives nothing before any copy or cut.
        std::optional<std::string> held;
    };

} // namespace

ScreenInput::ScreenInput()
    : clipboard(std::make_shared<OwnClipboard>())
{
}

void ScreenInput::SetClipboard(std::shared_ptr<Clipboard> c)
{
    // A null clipboard puts back a fresh own one; text held by an earlier clipboard is not carried
    // over.
    clipboard = c ? std::move(c) : std::make_shared<OwnClipboard>();
}

CGPoint ScreenToView(const UIView& view, CGPoint point)
{
    // Collects the view and every superview up to the root, then applies them root first.
    std::vector<const UIView*> chain;
    for (const UIView* v = &view; v;) {
        chain.push_back(v);
        auto up = v->superview();
        v = up.Get();
        // The chain ends at the root, whose frame is its place on the screen.
    }
    CGPoint p = point;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Each step turns the point into that view's frame coordinates; for every view except the
        // target, its bounds origin is added so the point is in the content coordinates its
        // child's frame uses. The target's own bounds origin is left out, as the header promises.
        p = ParentToLocal(**it, p);
        if (*it != &view) {
            CGPoint origin = (*it)->bounds().origin;
            p = { p.x + origin.x, p.y + origin.y };
        }
    }
    return p;
}

std::shared_ptr<UIView> HitTest(CGPoint point)
{
    Ref<UIWindow> window = UIWindow::keyWindow();
    if (!window)
        return nullptr;
    // The window's own frame and transform are undone first, since Hit expects a point in the
    // window's frame coordinates.
    std::shared_ptr<UIView> hit = Hit(window.Shared(), ParentToLocal(*window, point));
    // A shown alert is modal: touches elsewhere reach nothing.
    if (Ref<UIAlertView> alert = UIAlertView::VisibleAlert()) {
        // While an alert is visible, a hit inside it passes, and anything else, including no hit
        // at all, gives nothing.
        if (!hit || (hit.get() != alert.Get() && !hit->isDescendantOfView(*alert)))
            return nullptr;
    }
    return hit;
}

ScreenInput::Target ScreenInput::TargetAt(CGPoint point, std::shared_ptr<UIView>* hitOut) const
{
    // Stays None when the climb finds nothing or stops on an alert, bar or toolbar without landing
    // on one of its parts.
    Target target;
    std::shared_ptr<UIView> hit = HitTest(point);
    *hitOut = hit;
    for (std::shared_ptr<UIView> v = hit; v; v = v->superview().Shared()) {
        CGPoint local = ScreenToView(*v, point);
        // An alert ends the climb: a press on it outside any button goes to nothing, not to views
        // beneath it. The index is the button index later passed to dismiss.
        if (auto alert = std::dynamic_pointer_cast<UIAlertView>(v)) {
            AlertLayout layout = LayOutAlert(*alert);
            for (int i = 0; i < static_cast<int>(layout.buttons.size()); ++i) {
                if (Inside(layout.buttons[i], local))
                    return Target { Kind::AlertButton, alert, {}, layout.buttons[i], i };
            }
            return target;
        }
        if (auto slider = std::dynamic_pointer_cast<UISlider>(v))
            return Target { Kind::Slider, slider, {}, CGRect { {}, slider->frame().size }, 0 };
        if (auto control = std::dynamic_pointer_cast<UIControl>(v))
            return Target { Kind::Control, control, {}, CGRect { {}, control->frame().size }, 0 };
        // The first region that holds the point wins, in this order: delete, reorder, accessory
        // (only for a detail disclosure button), then the whole row.
        if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(v); cell && TableOf(*cell)) {
            CellRegions regions = CellRegionsOf(*cell);
            if (regions.deleteControl && Inside(*regions.deleteControl, local))
                return Target { Kind::Delete, cell, {}, *regions.deleteControl, 0 };
            if (regions.reorderControl && Inside(*regions.reorderControl, local))
                return Target { Kind::Reorder, cell, {}, *regions.reorderControl, 0 };
            if (regions.accessory && Inside(*regions.accessory, local)
                && cell->accessoryType() == UITableViewCellAccessoryDetailDisclosureButton)
                return Target { Kind::Accessory, cell, {}, *regions.accessory, 0 };
            return Target { Kind::Row, cell, {}, CGRect { {}, cell->frame().size }, 0 };
        }
        // Back, then the left item, then the right item; a press on the title or an empty part of
        // the bar ends the climb with no target.
        if (auto bar = std::dynamic_pointer_cast<UINavigationBar>(v)) {
            NavigationBarLayout layout = LayOutNavigationBar(*bar);
            if (layout.back && Inside(*layout.back, local))
                return Target { Kind::Back, bar, {}, *layout.back, 0 };
            Ref<UINavigationItem> top = bar->topItem();
            if (top && layout.left && Inside(*layout.left, local))
                return Target { Kind::BarItem, bar, top->leftBarButtonItem().Shared(), *layout.left,
                    0 };
            if (top && layout.right && Inside(*layout.right, local))
                return Target { Kind::BarItem, bar, top->rightBarButtonItem().Shared(),
                    *layout.right, 0 };
            return target;
        }
        if (auto toolbar = std::dynamic_pointer_cast<UIToolbar>(v)) {
            std::vector<CGRect> rects = ToolbarItemRects(*toolbar);
            // The bound uses both sizes, so the rectangles and items stay paired by index; a slot
            // for a null item leaves the target's item empty and its release does nothing.
            for (std::size_t i = 0; i < rects.size() && i < toolbar->items().size(); ++i) {
                if (Inside(rects[i], local))
                    return Target { Kind::BarItem, toolbar, toolbar->items()[i], rects[i], int(i) };
            }
            return target;
        }
    }
    return target;
}

void ScreenInput::MouseDown(CGPoint point, KeyModifiers modifiers)
{
    // Every press starts over: the previous target, scroll view and scrolling flag are dropped.
    std::shared_ptr<UIView> hit;
    Target target = TargetAt(point, &hit);
    pressed = target;
    pressModifiers = modifiers;
    pressPoint = point;
    scrolling = false;
    scroller.reset();
    // Sliders and reorder handles follow the pointer; anything else may turn into a scroll.
    if (target.kind != Kind::Slider && target.kind != Kind::Reorder) {
        // Vertical scrolling is preferred; a horizontal scroll view is taken only when no vertical
        // one is found. The offset at press time is kept so drags are measured from the press, not
        // from the last move.
        std::shared_ptr<UIScrollView> s = ScrollerAt(hit, true);
        if (!s)
            s = ScrollerAt(hit, false);
        if (s) {
            scroller = s;
            pressOffset = s->contentOffset();
        }
    }
    if (target.kind == Kind::Slider) {
        auto slider = std::static_pointer_cast<UISlider>(target.view.lock());
        // A disabled slider cancels the press, so the following moves and release do nothing.
        if (!slider->isEnabled()) {
            pressed.reset();
            return;
        }
        // Kept so the release can tell whether a slider that is not continuous changed.
        slideStart = slider->value();
        // TouchDown is sent first, then tracking is set, and the thumb jumps to the pointer at
        // once.
        Deliver("slider", [&] {
            slider->sendActionsForControlEvents(UIControlEventTouchDown);
            slider->SetTracking(true);
            SlideTo(point);
        });
    }
}

void ScreenInput::SlideTo(CGPoint point)
{
    auto slider = std::static_pointer_cast<UISlider>(pressed->view.lock());
    if (!slider)
        return;
    CGPoint local = ScreenToView(*slider, point);
    // Maps the fraction onto the slider's range: with minimum 0, maximum 10 and fraction 0.25 the
    // value is 2.5.
    double fraction = SliderFractionAtX(CGRect { {}, slider->frame().size }, local.x);
    float value = static_cast<float>(
        slider->minimumValue() + fraction * (slider->maximumValue() - slider->minimumValue()));
    // An unchanged value returns early, so no ValueChanged is sent when the thumb does not move.
    // Only continuous sliders report each change here.
    if (value == slider->value())
        return;
    slider->setValue(value);
    if (slider->isContinuous())
        slider->sendActionsForControlEvents(UIControlEventValueChanged);
}

void ScreenInput::MouseMove(CGPoint point)
{
    if (!pressed)
        return;
    if (pressed->kind == Kind::Slider) {
        Deliver("slider", [&] { SlideTo(point); });
        return;
    }
    // No scroll view was found at the press, so the drag does nothing.
    auto s = std::dynamic_pointer_cast<UIScrollView>(scroller.lock());
    if (!s)
        return;
    CGPoint moved { point.x - pressPoint.x, point.y - pressPoint.y };
    // Distance is straight-line: a move of (3, 4) is 5 points and stays a press, (6, 1) is about
    // 6.08 and starts scrolling. Once scrolling, even small moves scroll.
    if (!scrolling && std::hypot(moved.x, moved.y) <= DragSlop)
        return;
    // Once it scrolls, the press is no longer a tap.
    scrolling = true;
    CGSize frame = s->frame().size, content = s->contentSize();
    // Content follows the pointer: dragging 20 points down lowers the offset by 20 from its value
    // at the press. An axis whose content fits keeps its current offset.
    CGPoint wanted { content.width > frame.width ? pressOffset.x - moved.x : s->contentOffset().x,
        content.height > frame.height ? pressOffset.y - moved.y : s->contentOffset().y };
    Deliver("scroll", [&] { s->setContentOffset(ClampedOffset(*s, wanted)); });
}

void ScreenInput::MouseUp(CGPoint point)
{
    if (!pressed)
        return;
    // The press is copied and cleared before it is acted on; a press that scrolled ends here
    // without a tap.
    Target target = *pressed;
    pressed.reset();
    if (scrolling) {
        scrolling = false;
        return;
    }
    Release(target, point);
}

void ScreenInput::Release(const Target& target, CGPoint point)
{
    // The target is held weakly; if its view was freed meanwhile the release does nothing.
    std::shared_ptr<UIView> view = target.view.lock();
    if (!view)
        return;
    // Tested in the target's own coordinates against the area recorded at the press, so letting go
    // off the target cancels the tap.
    bool inside = Inside(target.area, ScreenToView(*view, point));
    switch (target.kind) {
    case Kind::None:
        return;
    case Kind::Slider: {
        auto slider = std::static_pointer_cast<UISlider>(view);
        // A slider that is not continuous sends ValueChanged once, here, only if the value differs
        // from slideStart; TouchUpInside needs the release inside the slider, while tracking ends
        // either way.
        Deliver("slider", [&] {
            SlideTo(point);
            slider->SetTracking(false);
            if (!slider->isContinuous() && slider->value() != slideStart)
                slider->sendActionsForControlEvents(UIControlEventValueChanged);
            if (inside)
                slider->sendActionsForControlEvents(UIControlEventTouchUpInside);
        });
        return;
    }
    case Kind::Control:
        if (inside)
            Deliver("control", [&] {
                std::static_pointer_cast<UIControl>(view)->Tap();
                // A click in a field puts its caret under the pointer.
                if (auto* field = dynamic_cast<UITextField*>(view.get());
                    field && field->isFirstResponder()) {
                    CGPoint local = ScreenToView(*field, point);
                    // Shift held at the press, not at the release, decides whether the click
                    // extends the selection.
                    field->SetCaretPosition(TextFieldPositionAt(LookOfTextField(*field),
                                                CGRect { {}, field->frame().size }, local.x),
                        pressModifiers.shift);
                }
            });
        return;
    case Kind::AlertButton:
        // The alert is dismissed only if it is still the one shown, so a release after another
        // alert replaced it does nothing.
        if (inside && UIAlertView::VisibleAlert().Get() == view.get())
            Deliver("alert", [&] {
                std::static_pointer_cast<UIAlertView>(view)->dismissWithClickedButtonIndex(
                    target.index, true);
            });
        return;
    case Kind::BarItem:
        if (auto item = target.item.lock(); item && inside)
            Deliver("bar button item", [&] { item->Click(); });
        return;
    case Kind::Back:
        if (inside)
            Deliver("back button",
                [&] { std::static_pointer_cast<UINavigationBar>(view)->PressBack(); });
        return;
    case Kind::Row:
    case Kind::Accessory:
    case Kind::Delete:
    case Kind::Reorder:
        break;
    }
    // Only the four cell kinds reach here, so the view is the cell.
    auto cell = std::static_pointer_cast<UITableViewCell>(view);
    std::shared_ptr<UITableView> table = TableOf(*cell);
    if (!table)
        return;
    std::optional<NSIndexPath> path = table->indexPathForCell(*cell);
    if (!path)
        return;
    // A reorder needs no release inside its handle; the pointer's row picks the destination.
    if (target.kind == Kind::Reorder) {
        // The row under the pointer in the same section becomes the row's new place.
        CGPoint content = ScreenToView(*table, point);
        // ScreenToView stops before the table's bounds origin; adding it gives the point in the
        // table's scrolled content, where row rectangles lie.
        content = { content.x + table->bounds().origin.x, content.y + table->bounds().origin.y };
        int rows = table->numberOfRowsInSection(path->section);
        int to = rows - 1;
        // The first row whose bottom lies below the pointer is chosen: with rows 44 high and
        // content y 100 that is row 2. Above the first row gives row 0; below the last keeps the
        // last row.
        for (int r = 0; r < rows; ++r) {
            CGRect rect = table->rectForRowAtIndexPath(NSIndexPath { path->section, r });
            if (content.y < rect.origin.y + rect.size.height) {
                to = r;
                break;
            }
        }
        if (to != path->row)
            Deliver("table", [&] { table->MoveRow(*path, NSIndexPath { path->section, to }); });
        return;
    }
    if (!inside)
        return;
    Deliver("table", [&] {
        if (target.kind == Kind::Delete)
            table->DeleteRow(*path);
        else if (target.kind == Kind::Accessory)
            table->TapAccessoryButton(*path);
        else
            table->TapRow(*path);
    });
}

void ScreenInput::Wheel(CGPoint point, CGPoint delta)
{
    std::shared_ptr<UIView> hit = HitTest(point);
    // Any vertical component picks a vertical scroll view, yet both components are applied to the
    // one found; clamping stops at either end.
    bool vertical = delta.y != 0;
    std::shared_ptr<UIScrollView> s = ScrollerAt(hit, vertical);
    if (!s)
        return;
    CGPoint offset = s->contentOffset();
    CGPoint wanted { offset.x + delta.x, offset.y + delta.y };
    Deliver("scroll", [&] { s->setContentOffset(ClampedOffset(*s, wanted)); });
}

void ScreenInput::WheelTurned(CGPoint point, CGPoint notches)
{
    std::shared_ptr<UIScrollView> s = ScrollerAt(HitTest(point), notches.y != 0);
    if (!s)
        return;
    auto* table = dynamic_cast<UITableView*>(s.get());
    // With a table's row height of 44, one notch moves 132 points; other scroll views use the line
    // height of a 17-point system font.
    CGFloat line = table ? table->rowHeight() : UIFont::systemFontOfSize(17)->lineHeight();
    CGFloat step = WheelLinesPerNotch * line;
    Wheel(point, CGPointMake(notches.x * step, notches.y * step));
}

void ScreenInput::TextTyped(const std::string& text)
{
    // Typed text is dropped while an alert is shown or when no field is first responder.
    if (UIAlertView::VisibleAlert())
        return;
    if (Ref<UITextField> field = UITextField::CurrentFirstResponder())
        Deliver("text field", [&] { field->InsertText(text); });
}

void ScreenInput::EditField(UITextField& field, ScreenKey key, KeyModifiers modifiers)
{
    switch (key) {
    case ScreenKey::Backspace:
        return field.DeleteBackward();
    case ScreenKey::Delete:
        return field.DeleteForward();
    case ScreenKey::Left:
        return field.MoveCaret(UITextCaretMove::Left, modifiers.shift);
    case ScreenKey::Right:
        return field.MoveCaret(UITextCaretMove::Right, modifiers.shift);
    case ScreenKey::Home:
        return field.MoveCaret(UITextCaretMove::Home, modifiers.shift);
    case ScreenKey::End:
        return field.MoveCaret(UITextCaretMove::End, modifiers.shift);
    // The letter keys do nothing without Control.
    case ScreenKey::A:
        if (modifiers.control)
            field.SelectAll();
        return;
    case ScreenKey::C:
        if (!modifiers.control)
            return;
        // Copy and cut write to the clipboard only when the field returns text; paste with an
        // empty clipboard inserts nothing.
        if (auto copied = field.CopySelection())
            clipboard->SetText(*copied);
        return;
    case ScreenKey::X:
        if (!modifiers.control)
            return;
        if (auto cut = field.CutSelection())
            clipboard->SetText(*cut);
        return;
    case ScreenKey::V:
        if (!modifiers.control)
            return;
        if (auto text = clipboard->Text())
            field.InsertText(*text);
        return;
    case ScreenKey::Return:
    case ScreenKey::Tab:
    // These are handled by KeyPressed and reach this switch only to be ignored.
    case ScreenKey::Escape:
        return;
    }
}

void ScreenInput::KeyPressed(ScreenKey key, KeyModifiers modifiers)
{
    // A shown alert takes every key; Escape dismisses it through its cancel button, and only when
    // it has one.
    if (Ref<UIAlertView> alert = UIAlertView::VisibleAlert()) {
        if (key == ScreenKey::Escape && alert->cancelButtonIndex() >= 0)
            Deliver("alert",
                [&] { alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true); });
        return;
    }
    Ref<UITextField> field = UITextField::CurrentFirstResponder();
    switch (key) {
    case ScreenKey::Backspace:
    case ScreenKey::Delete:
    case ScreenKey::Left:
    case ScreenKey::Right:
    case ScreenKey::Home:
    case ScreenKey::End:
    case ScreenKey::A:
    case ScreenKey::C:
    case ScreenKey::X:
    case ScreenKey::V:
        if (field)
            Deliver("text field", [&] { EditField(*field, key, modifiers); });
        return;
    case ScreenKey::Return:
        if (field)
            Deliver("text field", [&] { field->PressReturn(); });
        return;
    case ScreenKey::Escape:
        return;
    case ScreenKey::Tab:
        break;
    }
    // Tab focuses the next field in tree order, wrapping to the first.
    Ref<UIWindow> window = UIWindow::keyWindow();
    if (!window)
        return;
    std::vector<std::shared_ptr<UITextField>> fields;
    CollectFields(window.Shared(), fields);
    if (fields.empty())
        return;
    auto it = std::find(fields.begin(), fields.end(), field.Shared());
    // With no focused field, or one not collected (hidden or disabled), the first field is chosen.
    // With fields a, b, c and c focused, a is next.
    std::shared_ptr<UITextField> next
        = it == fields.end() || it + 1 == fields.end() ? fields.front() : *(it + 1);
    // A lone field that is already focused is left as it is.
    if (next != field.Shared())
        Deliver("text field", [&] { next->becomeFirstResponder(); });
}

} // namespace platform::render
