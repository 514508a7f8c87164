/*
 * Works out, from frames and content, the rectangles of the parts of bars, alerts, table cells and
 * labels, in each view's own coordinates with the origin at the frame's top left. ScreenInput
 * tests presses against these same rectangles. Each call measures afresh and keeps no state. It
 * also reads a text field's state into the look used to measure it and keeps its caret scrolled
 * into view.
 */
#include "platform/render/ScreenLayout.h"

#include "platform/render/ControlDrawing.h"
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {

    // The same sizes and fonts the alert measures itself with.
    constexpr CGFloat AlertPadding = 16;
    constexpr CGFloat AlertButtonHeight = 44;
    constexpr CGFloat AlertButtonGap = 6;
    constexpr CGFloat ToolbarGap = 6;
    // The inset from each end of a bar before the first item or button.
    constexpr CGFloat BarEdge = 5;
    // Between a bar's title and the buttons beside it.
    constexpr CGFloat BarTitleGap = 8;
    // Between a cell's texts and what the cell holds beside them.
    constexpr CGFloat HeldViewGap = 6;

    // Only the title and image are copied; every other field of the look keeps its default.
    BarButtonLook LookOf(const UIBarButtonItem& item)
    {
        BarButtonLook look;
        look.title = item.title();
        look.image = item.image();
        return look;
    }

} // namespace

std::vector<CGRect> ToolbarItemRects(const UIToolbar& toolbar)
{
    std::vector<CGRect> rects;
    // Items are laid left to right from BarEdge with ToolbarGap between; widths 40 and 60 give
    // slots 5 to 45 and 51 to 111. No right limit applies, so many items can run past the bar.
    CGFloat x = BarEdge;
    CGFloat h = toolbar.frame().size.height;
    for (const auto& item : toolbar.items()) {
        // A null item still takes a zero-width slot so each rectangle keeps the index of its item.
        CGFloat w = item ? BarButtonWidth(LookOf(*item)) : 0;
        rects.push_back(CGRectMake(x, 0, w, h));
        x += w + ToolbarGap;
    }
    return rects;
}

NavigationBarLayout LayOutNavigationBar(const UINavigationBar& bar)
{
    NavigationBarLayout layout;
    CGSize size = bar.frame().size;
    CGFloat leftEdge = BarEdge;
    CGFloat rightEdge = size.width - BarEdge;
    // The back button and then the left item are packed from the left; the right item is set
    // against the right edge.
    if (bar.ShowsBackButton()) {
        CGFloat w = BackButtonWidth(bar.BackButtonTitle().value_or(""));
        layout.back = CGRectMake(leftEdge, 0, w, size.height);
        leftEdge += w;
    }
    if (auto top = bar.topItem()) {
        if (auto left = top->leftBarButtonItem()) {
            CGFloat w = BarButtonWidth(LookOf(*left));
            layout.left = CGRectMake(leftEdge, 0, w, size.height);
            leftEdge += w;
        }
        if (auto right = top->rightBarButtonItem()) {
            CGFloat w = BarButtonWidth(LookOf(*right));
            layout.right = CGRectMake(rightEdge - w, 0, w, size.height);
            rightEdge -= w;
        }
    }
    // A title that fits keeps the middle of the bar; a longer one moves off centre and uses all
    // the room between the buttons before it is cut.
    CGFloat from = leftEdge + BarTitleGap, to = rightEdge - BarTitleGap;
    // With a 320-wide bar and a 60-wide back button only, from is 73 and to is 307, leaving 234.
    CGFloat room = std::max(0.0, to - from);
    Ref<UINavigationItem> top = bar.topItem();
    CGFloat wanted = top && top->title() ? std::ceil(TextWidth(*top->title(), BarTitleFont())) : 0;
    CGFloat centred = (size.width - wanted) / 2;
    // A title 100 wide centres at 110, inside 73 to 307, so it stays centred; one 200 wide would
    // start at 60, before 73, so it takes the whole room instead. No title means a width of 0 and
    // the centred case.
    if (wanted <= room && centred >= from && centred + wanted <= to) {
        // Both margins use the wider side, so the rectangle stays symmetric and the title keeps
        // the bar's middle: 65 and 5 give 73, a rectangle 174 wide from x 73.
        CGFloat side = std::max(leftEdge, size.width - rightEdge) + BarTitleGap;
        layout.title = CGRectMake(side, 0, std::max(0.0, size.width - 2 * side), size.height);
        return layout;
    }
    layout.title = CGRectMake(from, 0, room, size.height);
    return layout;
}

UIFontRef AlertTitleFont() { return UIFont::boldSystemFontOfSize(17); }
UIFontRef AlertMessageFont() { return UIFont::systemFontOfSize(15); }

AlertLayout LayOutAlert(const UIAlertView& alert)
{
    AlertLayout layout;
    CGFloat width = alert.frame().size.width;
    CGFloat textWidth = std::max(0.0, width - 2 * AlertPadding);
    // Parts stack from the top: padding, title and 8, message and 8, then buttons. An absent or
    // empty title or message takes no space.
    CGFloat y = AlertPadding;
    auto measure = [&](const std::optional<std::string>& text, const UIFontRef& font) {
        // The height bound is twice UnboundedTextExtent, so wrapped text is given all the height
        // it needs.
        return sizeWithFont(
            *text, font, CGSizeMake(textWidth, UnboundedTextExtent * 2), UILineBreakModeWordWrap)
            .height;
    };
    if (alert.title() && !alert.title()->empty()) {
        CGFloat h = measure(alert.title(), AlertTitleFont());
        layout.title = CGRectMake(AlertPadding, y, textWidth, h);
        y += h + 8;
    }
    if (alert.message() && !alert.message()->empty()) {
        CGFloat h = measure(alert.message(), AlertMessageFont());
        layout.message = CGRectMake(AlertPadding, y, textWidth, h);
        y += h + 8;
    }
    int count = alert.numberOfButtons();
    // Two buttons share a row, as the alert measures itself; more are stacked.
    if (count == 2) {
        // A 280-wide alert has 248 of text width, so the two buttons are 121 wide at x 16 and 143.
        CGFloat w = (textWidth - AlertButtonGap) / 2;
        layout.buttons.push_back(CGRectMake(AlertPadding, y, w, AlertButtonHeight));
        layout.buttons.push_back(
            CGRectMake(AlertPadding + w + AlertButtonGap, y, w, AlertButtonHeight));
        return layout;
    }
    // Any other count stacks full-width buttons 44 high, 6 apart; no buttons give none.
    for (int i = 0; i < count; ++i) {
        layout.buttons.push_back(CGRectMake(AlertPadding, y, textWidth, AlertButtonHeight));
        y += AlertButtonHeight + AlertButtonGap;
    }
    return layout;
}

CellRegions CellRegionsOf(const UITableViewCell& cell)
{
    // Regions come from where the content view sits in the cell. Cell 320 wide, content at x 32
    // and 240 wide: right margin 48.
    CellRegions regions;
    CGSize size = cell.frame().size;
    CGRect content = cell.contentView()->frame();
    CGFloat contentRight = content.origin.x + content.size.width;
    // While editing, the space left of the content view is the delete control.
    if (cell.isEditing() && content.origin.x > 0)
        regions.deleteControl = CGRectMake(0, 0, content.origin.x, size.height);
    CGFloat rightMargin = size.width - contentRight;
    CGFloat reorder = 0;
    // The reorder handle takes the right margin capped at the left inset (the whole margin when
    // there is none): in the example 32 wide at x 288.
    if (cell.isEditing() && cell.showsReorderControl())
        reorder = std::min(rightMargin, content.origin.x > 0 ? content.origin.x : rightMargin);
    if (reorder > 0)
        regions.reorderControl = CGRectMake(size.width - reorder, 0, reorder, size.height);
    // The accessory takes what is left of the right margin, 272 to 288 in the example, and only
    // when the cell shows an accessory.
    if (cell.accessoryType() != UITableViewCellAccessoryNone && rightMargin - reorder > 0)
        regions.accessory = CGRectMake(contentRight, 0, rightMargin - reorder, size.height);
    return regions;
}

CGRect LabelRoom(const UILabel& label)
{
    CGRect frame = label.frame();
    CGRect room { {}, frame.size };
    // The room only ever narrows and never drops below 0 or grows past the label's own width.
    auto endAt = [&](double right) { room.size.width = std::clamp(right, 0.0, room.size.width); };

    Ref<UIView> parent = label.superview();
    auto* cell = parent ? dynamic_cast<const UITableViewCell*>(parent->superview().Get()) : nullptr;
    // Only a cell's text or detail label in its content view gives way to what the cell holds.
    if (cell && parent.Get() == cell->contentView().Get()
        && (&label == cell->textLabel().Get() || &label == cell->detailTextLabel().Get())) {
        CGPoint content = parent->frame().origin;
        // A view beside the label, in the content view's coordinates once shifted.
        auto consider = [&](const UIView& view, CGPoint shift) {
            if (view.isHidden() || view.alpha() <= 0)
                return;
            CGRect r = view.frame();
            double x = r.origin.x + shift.x, y = r.origin.y + shift.y;
            // A view counts when shown, vertically overlapping the label and starting right of its
            // left edge. A label at x 15 beside a switch at 250 ends 6 before it: 229 wide.
            if (y >= frame.origin.y + frame.size.height || y + r.size.height <= frame.origin.y
                || x <= frame.origin.x)
                return;
            endAt(x - HeldViewGap - frame.origin.x);
        };
        // Views held by the cell beside its content view are shifted into the content view's
        // coordinates; inside the content view, the labels and image view are left out.
        for (const auto& held : cell->subviews())
            if (held.get() != cell->contentView().Get())
                consider(*held, CGPointMake(-content.x, -content.y));
        for (const auto& held : parent->subviews())
            if (held.get() != cell->textLabel().Get() && held.get() != cell->detailTextLabel().Get()
                && held.get() != cell->imageView().Get())
                consider(*held, {});
    }

    // The first scroll view above shows the label up to its own right edge.
    double x = frame.origin.x;
    // x climbs into each superview's content by adding its frame origin less its bounds origin; at
    // the first scroll view the room ends at its visible right edge, bounds origin plus frame
    // width.
    for (Ref<UIView> view = parent; view; view = view->superview()) {
        CGRect bounds = view->bounds();
        if (dynamic_cast<const UIScrollView*>(view.Get())) {
            endAt(bounds.origin.x + view->frame().size.width - x);
            break;
        }
        x += view->frame().origin.x - bounds.origin.x;
    }
    return room;
}

TextStyle LabelTextStyle(const UILabel& label)
{
    return TextStyle { label.font(), label.textColor(), int(label.textAlignment()),
        label.lineBreakMode(), label.numberOfLines() };
}

TextFit FitLabel(const UILabel& label)
{
    // A label with no text gets a default fit without any measuring.
    if (!label.text())
        return {};
    return FitText(*label.text(), LabelRoom(label), LabelTextStyle(label));
}

TextFieldLook LookOfTextField(const UITextField& field)
{
    TextFieldLook look { field.text(), field.placeholder(), field.isSecureTextEntry(),
        field.isFirstResponder(), field.isEnabled() };
    // The caret, selection and scroll offset are read from the field as it stands at the call.
    UITextRange selection = field.selectedRange();
    look.caret = field.caretPosition();
    look.selectionStart = selection.location;
    look.selectionLength = selection.length;
    look.scroll = field.TextScrollOffset();
    return look;
}

void KeepCaretInView(const UITextField& field)
{
    CGRect box { {}, field.frame().size };
    // The offset is worked out from the field's current look and stored back on the field, so the
    // caret is shown after edits or moves.
    field.SetTextScrollOffset(TextFieldScrollShowingCaret(LookOfTextField(field), box));
}

} // namespace platform::render
