/*
 * Builds and lays out a table row: a content view inset for the editing and accessory controls,
 * holding an image view, a title label and, for the Value1 and Subtitle styles, a detail label.
 * The parts are created in the constructor but are only attached as subviews on first access
 * through EnsureSubviews, once the cell has a shared owner. After that, any change to editing,
 * reorder or accessory state, and any content change reported by a part or the content view, runs
 * layoutSubviews again. A change of selection only redisplays the cell and never lays it out.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
    constexpr CGRect NewCellFrame = CGRectMake(0, 0, 320, 44);
    // Room kept at the right edge of the cell for any accessory other than none.
    constexpr double AccessoryWidth = 30;
    // Kept at the left while editing, and also at the right when the reorder control shows.
    constexpr double EditingControlWidth = 32;
    // Between a cell's texts and a view held beside them.
    constexpr double HeldViewGap = 6;
}

const ClassInfo& UITableViewCell::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UITableViewCell, UIView>("UITableViewCell").Register();
    return info;
}

UITableViewCell::UITableViewCell()
    : UIView(NewCellFrame)
{
    // The content view starts at the new cell's size; layoutSubviews resizes it afterwards.
    content = std::make_shared<UIView>(CGRect { {}, NewCellFrame.size });
    text = std::make_shared<UILabel>();
    image = std::make_shared<UIImageView>();
}

UITableViewCell::UITableViewCell(
    UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : UITableViewCell()
{
    // The enum's underlying int can hold any number, including 2, which names no style, so the
    // value is checked explicitly.
    if (style != UITableViewCellStyleDefault && style != UITableViewCellStyleValue1
        && style != UITableViewCellStyleSubtitle)
        throw Failure(FailureKind::ArgumentOutOfRange, "unknown table cell style");
    cellStyle = style;
    identifier = std::move(reuseIdentifier);
    // Only Value1 and Subtitle get a detail label; for the default style detail stays null, which
    // layoutSubviews tests before using it.
    if (style != UITableViewCellStyleDefault)
        detail = std::make_shared<UILabel>();
}

void UITableViewCell::EnsureSubviews() const
{
    // Nothing is built while the cell has no shared owner, for example during construction; a
    // later access builds it. The const_cast lets the const accessors trigger the one-time build.
    if (!built && !weak_from_this().expired())
        const_cast<UITableViewCell*>(this)->Build();
}

void UITableViewCell::Build()
{
    if (built)
        return;
    // Set first so the layoutSubviews call below, which calls EnsureSubviews, does not enter Build
    // a second time.
    built = true;
    // Behind anything already added to the cell itself.
    insertSubviewAtIndex(content.Shared(), 0);
    content->addSubview(image.Shared());
    content->addSubview(text.Shared());
    if (detail)
        content->addSubview(detail.Shared());
    layoutSubviews();
}

void UITableViewCell::SubviewContentChanged(UIView& changed)
{
    // The content view tells of views added to it or taken out as a change of its own.
    if (built
        && (&changed == image.Get() || &changed == text.Get() || &changed == detail.Get()
            || &changed == content.Get())) {
        // A change from one of the cell's own parts is handled here and not passed up to UIView.
        layoutSubviews();
        return;
    }
    // Any other view, and any change before the build, gets the base handling.
    UIView::SubviewContentChanged(changed);
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // An unchanged value skips both the layout and the redisplay.
    if (type == accessory)
        return;
    accessory = type;
    layoutSubviews();
    DisplayChanged();
}

void UITableViewCell::setShowsReorderControl(bool on)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (on == reorderControl)
        return;
    reorderControl = on;
    layoutSubviews();
    DisplayChanged();
}

// The animated flag is ignored; the change applies at once.
void UITableViewCell::setEditing(bool value, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == editing)
        return;
    editing = value;
    layoutSubviews();
    DisplayChanged();
}

void UITableViewCell::setSelected(bool value, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == selected)
        return;
    selected = value;
    DisplayChanged();
}

void UITableViewCell::prepareForReuse() { setSelected(false); }

void UITableViewCell::layoutSubviews()
{
    // Also builds on the first layout, so the parts are attached before their frames are set.
    EnsureSubviews();
    CGSize size = frame().size;
    double left = editing ? EditingControlWidth : 0;
    double right = 0;
    if (accessory != UITableViewCellAccessoryNone)
        right += AccessoryWidth;
    if (editing && reorderControl)
        right += EditingControlWidth;
    // Example: a 320-wide cell in editing mode with a checkmark and the reorder control gets left
    // 32 and right 30 + 32 = 62, so the content view starts at x 32 and is 226 wide; the width
    // never goes below 0.
    content->setFrame(CGRectMake(left, 0, std::max(0.0, size.width - left - right), size.height));

    double x = TextMargin;
    double h = size.height;
    if (image->image()) {
        CGSize natural = image->image()->size();
        double side = std::min(natural.height, h);
        // Example: an 80×60 image in a 44-high cell gets side 44 and width 80·44/60 ≈ 58.7, so the
        // texts start at 10 + 58.7 + 10 ≈ 78.7. An image no taller than the cell keeps its size,
        // and a zero-height image gets width 0 instead of a division by zero.
        double w = natural.height > 0 ? natural.width * side / natural.height : 0;
        image->setFrame(CGRectMake(x, (h - side) / 2, w, side));
        x += w + TextMargin;
    } else {
        // With no image, a zero-size frame at the left margin, vertically centred; x stays at the
        // margin.
        image->setFrame(CGRectMake(x, h / 2, 0, 0));
    }
    double width = std::max(0.0, content->frame().size.width - x - TextMargin);
    // A view the content view holds beside the texts (a switch, a field) ends their room, so
    // they stop short of it rather than run under it.
    for (const auto& held : content->subviews()) {
        if (held.get() == image.Get() || held.get() == text.Get() || held.get() == detail.Get()
            || held->isHidden() || held->alpha() <= 0)
            continue;
        CGRect r = held->frame();
        // Only views that start right of x and overlap the cell's height count. The clamp means a
        // held view can only shrink the room, so the nearest one wins: a switch at x 250 with
        // texts at 10 leaves 250 − 6 − 10 = 234.
        if (r.origin.x > x && r.origin.y < h && r.origin.y + r.size.height > 0)
            width = std::clamp(r.origin.x - HeldViewGap - x, 0.0, width);
    }
    if (!detail) {
        // Default style: the title fills the text room at full height.
        text->setFrame(CGRectMake(x, 0, width, h));
        return;
    }
    bool hasDetail = detail->text() && !detail->text()->empty();
    if (cellStyle == UITableViewCellStyleSubtitle) {
        // Without a detail line the title takes the whole height.
        if (!hasDetail) {
            text->setFrame(CGRectMake(x, 0, width, h));
            // The empty detail keeps a zero-height frame at the bottom edge.
            detail->setFrame(CGRectMake(x, h, width, 0));
            return;
        }
        // Example for h 44: the title sits at y 2 with height 22.2, the detail at y 24.2 with
        // height 17.6.
        text->setFrame(CGRectMake(x, 2, width, h * 0.55 - 2));
        detail->setFrame(CGRectMake(x, h * 0.55, width, h * 0.4));
        return;
    }
    // Value1: the detail right-aligned at the right edge, as wide as its text up to half the
    // room (more when the title leaves it); the title takes what is left.
    double detailWidth = 0;
    if (hasDetail) {
        CGSize fit = detail->sizeThatFits(CGSizeMake(width, h));
        double titleWidth = text->sizeThatFits(CGSizeMake(width, h)).width;
        // Example: with room 200 and a title 150 wide, the detail may take max(100, 40) = 100;
        // with a 50-wide title it may take 140.
        double room = std::max(width / 2, width - titleWidth - TextMargin);
        // The detail's fitted width is rounded up, then capped at that room.
        detailWidth = std::min(std::ceil(fit.width), std::max(0.0, room));
    }
    // The margin between title and detail is only kept when the detail has width; an empty detail
    // leaves a zero-width frame at the right end of the room.
    double gap = detailWidth > 0 ? TextMargin : 0;
    text->setFrame(CGRectMake(x, 0, std::max(0.0, width - detailWidth - gap), h));
    detail->setFrame(CGRectMake(x + width - detailWidth, 0, detailWidth, h));
    // Reapplied on every layout, so the detail stays right-aligned even if its alignment was
    // changed.
    detail->setTextAlignment(UITextAlignmentRight);
}

} // namespace platform
