/*
 * Paints a view tree into a cairo context in points and tells whether the screen needs another
 * frame. Draw takes each view's frame and alpha as its animation shows them now, applies the
 * view's transform and flip transition about its centre, and fades the view as one group. It then
 * draws the view's own content by its type, then its subviews, and then any cell controls or alert
 * texts above them. Before anything is drawn, the device pixels that later opaque views will paint
 * are gathered into regions, so fills beneath may leave them out; a scroll view narrows that cover
 * to its clip. DrawScreen fills the backdrop, draws the key window and paints the status strip
 * last.
 */
#include "platform/render/ViewRenderer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/render/ControlDrawing.h"
#include "platform/render/ScreenLayout.h"
#include "platform/ui/MPVolumeView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform::render {

namespace {

    // One turn of a spinning activity indicator.
    constexpr double SpinSeconds = 1.0;
    constexpr CGFloat CellMargin = 10;

    // Fraction of the animation elapsed at o.now, clamped to 0..1; drawing at the end, or a zero
    // or negative duration, gives 1. Example: started at 0, lasting 200 ms, drawn at 50 ms gives
    // 0.25.
    double Progress(Clock::time_point start, Clock::duration duration, const RenderOptions& o)
    {
        if (o.animationsAtEnd || duration <= Clock::duration::zero())
            return 1;
        double p = std::chrono::duration<double>(o.now - start)
            / std::chrono::duration<double>(duration);
        return std::clamp(p, 0.0, 1.0);
    }

    double Eased(double p, UIViewAnimationCurve curve)
    {
        switch (curve) {
        case UIViewAnimationCurveLinear:
            return p;
        case UIViewAnimationCurveEaseIn:
            return p * p;
        case UIViewAnimationCurveEaseOut:
            return 1 - (1 - p) * (1 - p);
        case UIViewAnimationCurveEaseInOut:
            break;
        }
        // Ease-in-out, and any curve the switch does not name, uses smoothstep: 0.25 becomes
        // 0.15625, while 0 and 1 stay put.
        return p * p * (3 - 2 * p);
    }

    double Lerp(double a, double b, double t) { return a + (b - a) * t; }

    // The frame and alpha the view shows now, on its way from an animation's start values.
    void Animated(const UIView& view, const RenderOptions& o, CGRect& frame, double& alpha)
    {
        // The view's own frame and alpha are the animation's end values; the state holds where it
        // began.
        frame = view.frame();
        alpha = view.alpha();
        const auto& a = view.animationState();
        if (!a)
            return;
        double t = Eased(Progress(a->start, a->duration, o), a->curve);
        if (t >= 1)
            return;
        // Example: from x 0 to x 100 at eased t 0.5 draws at x 50.
        frame = CGRectMake(Lerp(a->fromFrame.origin.x, frame.origin.x, t),
            Lerp(a->fromFrame.origin.y, frame.origin.y, t),
            Lerp(a->fromFrame.size.width, frame.size.width, t),
            Lerp(a->fromFrame.size.height, frame.size.height, t));
        alpha = Lerp(a->fromAlpha, alpha, t);
    }

    bool IsZero(const CGRect& r) { return r == CGRect {}; }

    CGRect Bounds(CGSize size) { return CGRect { {}, size }; }

    void DrawImageInFrame(cairo_t* cr, const UIImage& image, CGSize frame, UIViewContentMode mode)
    {
        CGSize natural = image.size();
        // Empty images or frames draw nothing, which also keeps the divisions below from dividing
        // by zero.
        if (natural.width <= 0 || natural.height <= 0 || frame.width <= 0 || frame.height <= 0)
            return;
        CGRect target = Bounds(frame);
        switch (mode) {
        case UIViewContentModeScaleAspectFit: {
            // Example: a 200 x 100 image in a 100 x 100 frame scales by 0.5 to 100 x 50 and is
            // placed at y 25.
            double s = std::min(frame.width / natural.width, frame.height / natural.height);
            target = CGRectMake((frame.width - natural.width * s) / 2,
                (frame.height - natural.height * s) / 2, natural.width * s, natural.height * s);
            break;
        }
        // Center, Left and Right keep the natural size, so a larger image reaches past the frame;
        // MayPassBounds has such views clipped.
        case UIViewContentModeCenter:
            target = CGRectMake((frame.width - natural.width) / 2,
                (frame.height - natural.height) / 2, natural.width, natural.height);
            break;
        case UIViewContentModeLeft:
            target
                = CGRectMake(0, (frame.height - natural.height) / 2, natural.width, natural.height);
            break;
        case UIViewContentModeRight:
            target = CGRectMake(frame.width - natural.width, (frame.height - natural.height) / 2,
                natural.width, natural.height);
            break;
        // The target stays the whole frame here and for any mode the switch leaves out, stretching
        // the image.
        case UIViewContentModeScaleToFill:
            break;
        }
        image.DrawInRect(cr, target);
    }

    void DrawLabel(cairo_t* cr, const UILabel& label)
    {
        const auto& text = label.text();
        if (!text || text->empty())
            return;
        DrawText(cr, *text, LabelRoom(label), LabelTextStyle(label));
    }

    void DrawButton(cairo_t* cr, const UIButton& button, CGSize size)
    {
        UIImageRef image = button.currentImage();
        std::optional<std::string> title = button.currentTitle();
        bool enabled = button.isEnabled();
        bool hasTitle = title && !title->empty();
        // A rounded-rect button shows its outline even with no image or title; other empty buttons
        // draw nothing.
        if (!image && !hasTitle && button.buttonType() != UIButtonTypeRoundedRect)
            return;
        // A disabled button fades as a whole: outline, image and title together.
        Faded faded(cr, enabled ? 1 : Look::DisabledAlpha, Bounds(size));
        if (button.buttonType() == UIButtonTypeRoundedRect) {
            FillRoundedRect(cr, Bounds(size), 8, Look::Surface());
            StrokeRoundedRect(cr, Bounds(size), 8, Look::Accent(), 1);
        }
        if (image) {
            CGSize n = image->size();
            // Shown at its own size, centred; shrunk evenly when the button is smaller.
            double s = (n.width > 0 && n.height > 0)
                ? std::min({ 1.0, size.width / n.width, size.height / n.height })
                : 1;
            // Example: a 40 x 40 image on a 20 x 30 button takes s = 0.5 and shows 20 x 20 at (0,
            // 5).
            image->DrawInRect(cr,
                CGRectMake((size.width - n.width * s) / 2, (size.height - n.height * s) / 2,
                    n.width * s, n.height * s));
        }
        if (hasTitle) {
            // A title over an image takes the surface colour, otherwise the accent; it is inset 4
            // points on each side.
            UIColor color = image ? Look::Surface() : Look::Accent();
            DrawText(cr, *title, CGRectMake(4, 0, std::max(0.0, size.width - 8), size.height),
                TextStyle {
                    UIFont::boldSystemFontOfSize(15), color, 1, UILineBreakModeTailTruncation, 1 });
        }
    }

    BarButtonLook LookOf(const UIBarButtonItem& item, bool onBar)
    {
        BarButtonLook look;
        look.title = item.title();
        look.image = item.image();
        look.enabled = item.isEnabled();
        look.done = item.style() == UIBarButtonItemStyleDone;
        look.onBar = onBar;
        return look;
    }

    void DrawToolbar(
        cairo_t* cr, const UIToolbar& toolbar, CGSize size, const cairo_region_t* covered)
    {
        FillRectUncovered(cr, Bounds(size), Look::ToolbarBar(), covered);
        std::vector<CGRect> rects = ToolbarItemRects(toolbar);
        const auto& items = toolbar.items();
        // Items and rects pair by index; the shorter list ends the loop, and a null item leaves
        // its slot empty.
        for (std::size_t i = 0; i < items.size() && i < rects.size(); ++i) {
            if (items[i])
                DrawBarButton(cr, rects[i], LookOf(*items[i], true));
        }
    }

    void DrawNavigationBar(cairo_t* cr, const UINavigationBar& bar, CGSize size,
        const RenderOptions& o, const cairo_region_t* covered)
    {
        FillRectUncovered(cr, Bounds(size), Look::Accent(), covered);
        NavigationBarLayout layout = LayOutNavigationBar(bar);
        if (layout.back)
            DrawBackButton(cr, *layout.back, bar.BackButtonTitle().value_or(""));
        // Bar buttons and the title belong to the top item; with none, only the back button is
        // drawn.
        Ref<UINavigationItem> top = bar.topItem();
        if (!top)
            return;
        if (layout.left)
            DrawBarButton(cr, *layout.left, LookOf(*top->leftBarButtonItem(), true));
        if (layout.right)
            DrawBarButton(cr, *layout.right, LookOf(*top->rightBarButtonItem(), true));
        if (Ref<UIView> titleView = top->titleView()) {
            // A title view is the bar's to place: centred, whatever its own origin says.
            CGSize t = titleView->frame().size;
            cairo_save(cr);
            // The subtraction cancels the title view's origin, which Draw adds back, so its frame
            // lands centred; a title view replaces the text title.
            cairo_translate(cr, (size.width - t.width) / 2 - titleView->frame().origin.x,
                (size.height - t.height) / 2 - titleView->frame().origin.y);
            DrawView(cr, *titleView, o);
            cairo_restore(cr);
            return;
        }
        if (top->title())
            DrawText(cr, *top->title(), layout.title,
                TextStyle { BarTitleFont(), Look::Surface(), 1, UILineBreakModeTailTruncation, 1 });
    }

    UIColor Opaque(UIColor c)
    {
        c.alpha = 1;
        return c;
    }

    // The colour of the backdrop an alert's owner put behind its texts (its rearmost subview) in
    // place of the alert's own background, which a zero contents rect hides; nothing when there
    // is no such backdrop.
    std::optional<UIColor> OwnerBackdropColor(const UIAlertView& alert)
    {
        // Only an alert whose contents rect is all zero and that has subviews can take its owner's
        // backdrop.
        if (!IsZero(alert.layer().contentsRect) || alert.subviews().empty())
            return std::nullopt;
        const UIView& back = *alert.subviews().front();
        if (back.isHidden())
            return std::nullopt;
        if (auto* image = dynamic_cast<const UIImageView*>(&back); image && image->image()) {
            // A stretched backdrop is flat in its middle.
            CGImageRef bitmap = image->image()->CGImage();
            if (bitmap && bitmap->width() > 0 && bitmap->height() > 0) {
                // The centre pixel is premultiplied ARGB, so each channel is divided by alpha to
                // recover the colour: alpha 128 with red 64 gives red about 0.5.
                std::uint32_t p = bitmap->PixelAt(bitmap->width() / 2, bitmap->height() / 2);
                double a = (p >> 24) / 255.0;
                if (a > 0)
                    return UIColor { ((p >> 16) & 0xFF) / 255.0 / a, ((p >> 8) & 0xFF) / 255.0 / a,
                        (p & 0xFF) / 255.0 / a, 1 };
            }
        }
        // Otherwise the backdrop's own background colour is used, made fully opaque.
        if (back.backgroundColor().alpha > 0)
            return Opaque(back.backgroundColor());
        return std::nullopt;
    }

    // What the alert's texts lie on: the owner's backdrop or the alert's own light panel.
    UIColor AlertPanelColor(const UIAlertView& alert)
    {
        return OwnerBackdropColor(alert).value_or(Look::Surface());
    }

    void DrawAlertBackground(cairo_t* cr, const UIAlertView& alert, CGSize size)
    {
        // With an owner's backdrop, the alert paints no panel of its own; the backdrop, drawn as
        // its first subview, shows instead.
        if (OwnerBackdropColor(alert))
            return;
        FillRoundedRect(cr, Bounds(size), 12, Look::Surface());
        StrokeRoundedRect(cr, Bounds(size), 12, Look::Separator(), 1);
    }

    void DrawAlertContent(cairo_t* cr, const UIAlertView& alert)
    {
        AlertLayout layout = LayOutAlert(alert);
        UIColor ink = ReadableInk(AlertPanelColor(alert));
        if (alert.title())
            DrawText(cr, *alert.title(), layout.title,
                TextStyle { AlertTitleFont(), ink, 1, UILineBreakModeWordWrap, 0 });
        if (alert.message())
            DrawText(cr, *alert.message(), layout.message,
                TextStyle { AlertMessageFont(), ink, 1, UILineBreakModeWordWrap, 0 });
        for (int i = 0; i < static_cast<int>(layout.buttons.size()); ++i) {
            CGRect r = layout.buttons[i];
            // The cancel button is filled with the separator colour and the others with the
            // accent; each title's ink comes from ReadableInk of its own fill.
            UIColor fill = i == alert.cancelButtonIndex() ? Look::Separator() : Look::Accent();
            FillRoundedRect(cr, r, 8, fill);
            DrawText(cr, alert.buttonTitleAtIndex(i), r,
                TextStyle { UIFont::boldSystemFontOfSize(16), ReadableInk(fill), 1,
                    UILineBreakModeTailTruncation, 1 });
        }
    }

    std::optional<NSIndexPath> PathOf(const UITableViewCell& cell, const UITableView** table)
    {
        auto up = cell.superview();
        // Only a cell whose direct superview is a table has a path; otherwise table is set to null
        // and no path is returned.
        auto* t = dynamic_cast<const UITableView*>(up.Get());
        *table = t;
        return t ? t->indexPathForCell(cell) : std::nullopt;
    }

    // Whether the data source lets the row be edited; a failure in it counts as no.
    bool CanEdit(const UITableView& table, const NSIndexPath& path)
    {
        Ref<UITableViewDataSource> source = table.dataSource();
        if (!source || !source->RespondsToSelector("tableView:canEditRowAtIndexPath:"))
            return true;
        try {
            auto self = std::dynamic_pointer_cast<UITableView>(
                const_cast<UITableView&>(table).shared_from_this());
            // The data source takes the table as a shared reference, which is recovered from the
            // const table.
            return source->canEditRowAtIndexPath(Ref<UITableView>(self), path);
        } catch (...) {
            RunLoop::ReportEscapedFailure("table data source", std::current_exception());
            return false;
        }
    }

    UIColor CellBackground(const UITableViewCell& cell)
    {
        // A fully transparent cell or table background falls back to the theme colour.
        return cell.backgroundColor().alpha > 0 ? cell.backgroundColor() : Look::Surface();
    }

    UIColor TableBackground(const UITableView& table)
    {
        UIColor fill = table.style() == UITableViewStyleGrouped ? Look::GroupedBackground()
                                                                : Look::Surface();
        return table.backgroundColor().alpha > 0 ? table.backgroundColor() : fill;
    }

    void DrawCellBackground(
        cairo_t* cr, const UITableViewCell& cell, CGSize size, const cairo_region_t* covered)
    {
        FillRectUncovered(cr, Bounds(size), CellBackground(cell), covered);
        if (cell.isSelected() && cell.selectionStyle() != UITableViewCellSelectionStyleNone)
            FillRectUncovered(cr, Bounds(size), Look::Selection(), covered);
    }

    void DrawCellControls(cairo_t* cr, const UITableViewCell& cell, CGSize size)
    {
        const UITableView* table = nullptr;
        std::optional<NSIndexPath> path = PathOf(cell, &table);
        bool grouped = table && table->style() == UITableViewStyleGrouped;
        // Grouped tables add a hairline above each section's first row; the bottom hairline is
        // inset 0 for a grouped section's last row and CellMargin otherwise.
        if (grouped && path && path->row == 0)
            HairlineTop(cr, Bounds(size), Look::Separator());
        bool lastInGroup
            = grouped && path && path->row == table->numberOfRowsInSection(path->section) - 1;
        HairlineBottom(cr, Bounds(size), Look::Separator(), lastInGroup ? 0 : CellMargin);

        CellRegions regions = CellRegionsOf(cell);
        // The delete control is drawn unless the data source refuses the row; a cell outside a
        // table or without a path shows it whenever its regions have one.
        if (regions.deleteControl && (!table || !path || CanEdit(*table, *path)))
            DrawDeleteControl(cr, *regions.deleteControl);
        if (regions.reorderControl)
            DrawReorderControl(cr, *regions.reorderControl);
        if (!regions.accessory)
            return;
        // The region only says where; the cell's accessory type chooses what is drawn.
        switch (cell.accessoryType()) {
        case UITableViewCellAccessoryDisclosureIndicator:
            DrawDisclosureIndicator(cr, *regions.accessory);
            break;
        case UITableViewCellAccessoryDetailDisclosureButton:
            DrawDetailDisclosureButton(cr, *regions.accessory);
            break;
        case UITableViewCellAccessoryCheckmark:
            DrawCheckmark(cr, *regions.accessory);
            break;
        case UITableViewCellAccessoryNone:
            break;
        }
    }

    // Section titles lie in the table's content, under its cells.
    void DrawSectionTitles(cairo_t* cr, const UITableView& table)
    {
        bool grouped = table.style() == UITableViewStyleGrouped;
        CGFloat width = table.frame().size.width;
        for (int s = 0; s < table.numberOfSections(); ++s) {
            // A header or footer view takes the place of its title, which is then not drawn; plain
            // tables also fill the header's strip.
            if (auto title = table.headerTitleForSection(s);
                title && !table.headerViewForSection(s)) {
                CGRect r = table.rectForHeaderInSection(s);
                if (!grouped)
                    FillRect(cr, r, Look::ToolbarBackground());
                CGFloat inset = grouped ? UITableView::SectionTitleInset : CellMargin;
                DrawText(cr, *title,
                    CGRectMake(inset, r.origin.y, width - 2 * inset, r.size.height),
                    TextStyle { UITableView::SectionHeaderFont(),
                        grouped ? Look::SecondaryInk() : Look::Ink(), 0,
                        UILineBreakModeTailTruncation, 1 });
            }
            if (auto title = table.footerTitleForSection(s);
                title && !table.footerViewForSection(s)) {
                CGRect r = table.rectForFooterInSection(s);
                CGFloat inset = UITableView::SectionTitleInset;
                DrawText(cr, *title,
                    CGRectMake(inset, r.origin.y, width - 2 * inset, r.size.height),
                    TextStyle { UITableView::SectionFooterFont(), Look::SecondaryInk(),
                        grouped ? 1 : 0, UILineBreakModeWordWrap, 0 });
            }
        }
    }

    // Whether the view's own content starts by painting its whole bounds with an opaque colour,
    // when drawn as it stands (no fading, moving or turning).
    bool PaintsOpaquely(const UIView& view)
    {
        // Anything hidden, faded, animating, transformed or flipping may leave part of its frame
        // unpainted, so it covers nothing.
        if (view.isHidden() || view.alpha() < 1 || view.animationState()
            || view.transform() != CGAffineTransformIdentity)
            return false;
        if (const auto& t = view.transitionState();
            t && t->transition != UIViewAnimationTransitionNone)
            return false;
        if (auto* cell = dynamic_cast<const UITableViewCell*>(&view))
            return CellBackground(*cell).alpha >= 1;
        if (auto* table = dynamic_cast<const UITableView*>(&view))
            return TableBackground(*table).alpha >= 1;
        // An alert never counts as covering its frame; it draws a rounded panel, or none when its
        // owner's backdrop shows.
        if (dynamic_cast<const UIAlertView*>(&view))
            return false;
        // A bar is opaque when either its theme fill or its own background colour is.
        if (dynamic_cast<const UIToolbar*>(&view))
            return Look::ToolbarBar().alpha >= 1 || view.backgroundColor().alpha >= 1;
        if (dynamic_cast<const UINavigationBar*>(&view))
            return Look::Accent().alpha >= 1 || view.backgroundColor().alpha >= 1;
        return view.backgroundColor().alpha >= 1;
    }

    // Whether what the view draws of its own may pass its bounds, so it needs clipping to them.
    // Fills of the bounds don't, and texts clip themselves where they must.
    bool MayPassBounds(const UIView& view)
    {
        if (dynamic_cast<const UITableViewCell*>(&view) || dynamic_cast<const UITableView*>(&view)
            || dynamic_cast<const UILabel*>(&view) || dynamic_cast<const UIToolbar*>(&view))
            return false;
        if (auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
            Ref<UINavigationItem> top = bar->topItem();
            // A navigation bar can pass its bounds only through a centred title view.
            return top && top->titleView();
        }
        if (auto* image = dynamic_cast<const UIImageView*>(&view)) {
            auto mode = view.contentMode();
            // Only images drawn at natural size, which is every mode but the two scaling ones, can
            // reach past the view's bounds.
            return image->image() && mode != UIViewContentModeScaleToFill
                && mode != UIViewContentModeScaleAspectFit;
        }
        if (dynamic_cast<const UIButton*>(&view))
            return false;
        // Plain views, windows and scroll views only fill their bounds.
        const std::type_info& type = typeid(view);
        // typeid matches the exact type, so subclasses of these three are clipped.
        return type != typeid(UIView) && type != typeid(UIWindow) && type != typeid(UIScrollView);
    }

    void DrawOwnContent(cairo_t* cr, const UIView& view, CGSize size, const RenderOptions& o,
        const cairo_region_t* covered)
    {
        // The covered region is passed to each fill, so pixels an opaque child will paint over are
        // left out.
        if (auto* cell = dynamic_cast<const UITableViewCell*>(&view)) {
            DrawCellBackground(cr, *cell, size, covered);
            return;
        }
        if (auto* table = dynamic_cast<const UITableView*>(&view)) {
            FillRectUncovered(cr, Bounds(size), TableBackground(*table), covered);
            return;
        }
        if (auto* alert = dynamic_cast<const UIAlertView*>(&view)) {
            DrawAlertBackground(cr, *alert, size);
            return;
        }
        if (auto* toolbar = dynamic_cast<const UIToolbar*>(&view)) {
            // The bar's own fill hides its background.
            if (Look::ToolbarBar().alpha < 1)
                FillRectUncovered(cr, Bounds(size), view.backgroundColor(), covered);
            return DrawToolbar(cr, *toolbar, size, covered);
        }
        if (auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
            if (Look::Accent().alpha < 1)
                FillRectUncovered(cr, Bounds(size), view.backgroundColor(), covered);
            return DrawNavigationBar(cr, *bar, size, o, covered);
        }
        FillRectUncovered(cr, Bounds(size), view.backgroundColor(), covered);
        if (auto* label = dynamic_cast<const UILabel*>(&view))
            return DrawLabel(cr, *label);
        if (auto* image = dynamic_cast<const UIImageView*>(&view)) {
            if (const UIImageRef& shown = image->image())
                DrawImageInFrame(cr, *shown, size, view.contentMode());
            return;
        }
        if (auto* button = dynamic_cast<const UIButton*>(&view))
            return DrawButton(cr, *button, size);
        if (auto* slider = dynamic_cast<const UISlider*>(&view)) {
            double span = slider->maximumValue() - slider->minimumValue();
            // Example: minimum 0, maximum 10 and value 2.5 give 0.25; an empty or reversed range
            // gives 0.
            double fraction = span > 0 ? (slider->value() - slider->minimumValue()) / span : 0;
            return DrawSlider(cr, Bounds(size), fraction, slider->isEnabled());
        }
        if (auto* toggle = dynamic_cast<const UISwitch*>(&view))
            return DrawSwitch(cr, Bounds(size), toggle->isOn(), toggle->isEnabled());
        if (auto* field = dynamic_cast<const UITextField*>(&view)) {
            // The field is scrolled to its caret before each drawing, so the drawn text matches
            // where clicks land.
            KeepCaretInView(*field);
            return DrawTextField(cr, Bounds(size), LookOfTextField(*field));
        }
        if (auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
            double seconds = std::chrono::duration<double>(o.now.time_since_epoch()).count();
            // The phase comes from the render clock, so every spinner turns in step: 12.3 seconds
            // gives 0.3 of a turn.
            double phase = std::fmod(seconds / SpinSeconds, 1.0);
            return DrawActivityIndicator(cr, Bounds(size), phase, spinner->isAnimating());
        }
        if (auto* picker = dynamic_cast<const UIDatePicker*>(&view)) {
            FillRoundedRect(cr, Bounds(size), 8, Look::Surface());
            CGRect row = CGRectMake(0, size.height / 2 - 20, size.width, 40);
            FillRect(cr, row, Look::Selection());
            DrawText(cr, picker->DisplayedText().value_or(""), row,
                TextStyle { UIFont::boldSystemFontOfSize(20), Look::Ink(), 1,
                    UILineBreakModeTailTruncation, 1 });
            return;
        }
        if (auto* web = dynamic_cast<const UIWebView*>(&view)) {
            // A web view with no background colour of its own gets the web view background, then
            // its page text inset 8 points.
            if (view.backgroundColor().alpha <= 0)
                FillRect(cr, Bounds(size), UIColor::webViewBackgroundColor());
            DrawText(cr, web->PageText(),
                CGRectMake(8, 8, std::max(0.0, size.width - 16), std::max(0.0, size.height - 16)),
                TextStyle {
                    UIFont::systemFontOfSize(14), Look::Ink(), 0, UILineBreakModeWordWrap, 0 });
            return;
        }
    }

    // A set of device pixels, owned.
    class Region {
    public:
        // Wraps a cairo_region_t so every path, moves included, destroys it exactly once.
        Region()
            : region(cairo_region_create())
        {
        }
        explicit Region(const cairo_region_t* from)
            : region(from ? cairo_region_copy(from) : cairo_region_create())
        {
        }
        ~Region() { cairo_region_destroy(region); }
        // The moved-from object gets a fresh empty region, so its destructor still has one to
        // destroy and Get never returns null.
        Region(Region&& other) noexcept
            : region(std::exchange(other.region, cairo_region_create()))
        {
        }
        // Swapping hands the old region to the other object, whose destructor frees it.
        Region& operator=(Region&& other) noexcept
        {
            std::swap(region, other.region);
            return *this;
        }
        Region(const Region&) = delete;

        void Add(const cairo_rectangle_int_t& r) { cairo_region_union_rectangle(region, &r); }
        const cairo_region_t* Get() const { return region; }

    private:
        cairo_region_t* region;
    };

    // The device pixels that r covers whole under m, when m only scales and offsets.
    std::optional<cairo_rectangle_int_t> WholePixels(const cairo_matrix_t& m, CGRect r)
    {
        // Any rotation or shear, or a mirrored or zero scale, gives no pixels, since the rect's
        // image would not be an upright rectangle.
        if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
            return std::nullopt;
        double x0 = r.origin.x, y0 = r.origin.y;
        double x1 = x0 + r.size.width, y1 = y0 + r.size.height;
        cairo_matrix_transform_point(&m, &x0, &y0);
        cairo_matrix_transform_point(&m, &x1, &y1);
        // Rounded inward so only pixels covered whole count. Example at scale 1: x from 0.3 to
        // 10.7 covers pixels 1 to 10, width 9.
        int left = int(std::ceil(x0)), top = int(std::ceil(y0));
        int right = int(std::floor(x1)), bottom = int(std::floor(y1));
        if (right <= left || bottom <= top)
            return std::nullopt;
        return cairo_rectangle_int_t { left, top, right - left, bottom - top };
    }

    std::optional<cairo_rectangle_int_t> Intersection(
        const cairo_rectangle_int_t& a, const std::optional<cairo_rectangle_int_t>& b)
    {
        // No clip leaves a unchanged; an empty overlap gives nothing.
        if (!b)
            return a;
        int left = std::max(a.x, b->x), top = std::max(a.y, b->y);
        int right = std::min(a.x + a.width, b->x + b->width);
        int bottom = std::min(a.y + a.height, b->y + b->height);
        if (right <= left || bottom <= top)
            return std::nullopt;
        return cairo_rectangle_int_t { left, top, right - left, bottom - top };
    }

    // What the drawing of a view may leave out: the device pixels painted opaquely after it, and
    // the whole pixels of the clip its ancestors' scrolling put around it (nothing: no clip).
    struct Cover {
        const cairo_region_t* later = nullptr;
        // Empty means no scrolling ancestor; an empty rectangle means nothing of the view is
        // shown, so nothing counts as covered.
        std::optional<cairo_rectangle_int_t> clip;
    };

    void Draw(cairo_t* cr, const UIView& view, const RenderOptions& o, bool opaque = false,
        const Cover& cover = {});

    // The pixels each child may leave out (children drawn later paint over earlier ones), and
    // what all the children paint opaquely, which the view's own content may leave out.
    struct ChildCovers {
        std::vector<Region> eachChild;
        Region ownContent;
    };

    ChildCovers CoversOfChildren(
        const UIView& view, const cairo_matrix_t& childSpace, const Cover& cover)
    {
        const auto& children = view.subviews();
        ChildCovers covers;
        Region painted(cover.later);
        covers.eachChild.reserve(children.size());
        // Walks the children back to front: each child first records what is painted after it,
        // then adds its own opaque pixels for the children before it. Example: with A, B and C
        // where only C is opaque, A and B may leave out C's pixels, while C may leave out only the
        // outer cover.
        for (std::size_t i = children.size(); i-- > 0;) {
            covers.eachChild.emplace_back(painted.Get());
            const UIView& child = *children[i];
            if (!PaintsOpaquely(child))
                continue;
            // Child frames are measured in the parent's content space, and only the part inside
            // the scroll clip counts, since the rest is never shown.
            if (auto whole = WholePixels(childSpace, child.frame()))
                if (auto shown = Intersection(*whole, cover.clip))
                    painted.Add(*shown);
        }
        // Restores drawing order, so eachChild[i] belongs to subviews()[i].
        std::reverse(covers.eachChild.begin(), covers.eachChild.end());
        // The outer cover plus all the children's opaque pixels: what the view's own content may
        // leave out.
        covers.ownContent = std::move(painted);
        return covers;
    }

    void DrawChildren(cairo_t* cr, const UIView& view, CGSize size, const RenderOptions& o,
        const Cover& cover, const std::vector<Region>& childCovers)
    {
        const auto& children = view.subviews();
        CGRect bounds = view.bounds();
        bool scrolls = dynamic_cast<const UIScrollView*>(&view) != nullptr;
        auto* table = dynamic_cast<const UITableView*>(&view);
        // A table still draws its section titles when it has no subviews.
        if (children.empty() && !table)
            return;
        cairo_save(cr);
        std::optional<cairo_rectangle_int_t> clip = cover.clip;
        // A scrolled view shows only the part of its content inside its frame.
        if (scrolls) {
            cairo_matrix_t m;
            cairo_get_matrix(cr, &m);
            auto whole = WholePixels(m, Bounds(size));
            // A scroll view narrows the clip to its own whole pixels; when it has none, the clip
            // becomes an empty rectangle, so no child adds covered pixels.
            clip = whole ? Intersection(*whole, clip) : std::nullopt;
            if (!clip)
                clip = cairo_rectangle_int_t { 0, 0, 0, 0 };
            cairo_rectangle(cr, 0, 0, size.width, size.height);
            cairo_clip(cr);
        }
        // Children are placed in content coordinates, offset by the bounds origin, which a scroll
        // view moves as it scrolls.
        cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
        if (table)
            DrawSectionTitles(cr, *table);
        const UIAlertView* shownAlert = UIAlertView::VisibleAlert().Get();
        // An alert is an opaque panel: what it holds (its owner's backdrop) hides the screen
        // behind it, whatever alpha it was given.
        bool opaque = dynamic_cast<const UIAlertView*>(&view) != nullptr;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto& child = children[i];
            // The screen behind a shown alert is dimmed and takes no touches.
            if (child.get() == shownAlert && !child->isHidden())
                FillRect(cr,
                    CGRectMake(bounds.origin.x, bounds.origin.y, std::max(size.width, ScreenWidth),
                        std::max(size.height, ScreenHeight)),
                    Look::Dim());
            Draw(cr, *child, o, opaque,
                Cover { i < childCovers.size() ? childCovers[i].Get() : nullptr, clip });
        }
        cairo_restore(cr);
    }

    void Draw(
        cairo_t* cr, const UIView& view, const RenderOptions& o, bool opaque, const Cover& cover)
    {
        // A hidden or fully transparent view skips its subviews too.
        if (view.isHidden())
            return;
        CGRect frame;
        double alpha;
        Animated(view, o, frame, alpha);
        if (alpha <= 0)
            return;
        // Forced opacity overrides even an animated fade.
        if (opaque)
            alpha = 1;
        CGSize size = frame.size;
        cairo_save(cr);
        cairo_translate(cr, frame.origin.x, frame.origin.y);
        const CGAffineTransform& t = view.transform();
        double flip = 1;
        if (const auto& tr = view.transitionState();
            tr && tr->transition != UIViewAnimationTransitionNone) {
            double p = Progress(tr->start, tr->duration, o);
            if (p < 1)
                flip = std::max(0.02, std::fabs(std::cos(std::numbers::pi * p)));
        }
        if (t != CGAffineTransformIdentity || flip != 1) {
            // Transforms turn about the view's centre.
            cairo_translate(cr, size.width / 2, size.height / 2);
            if (t != CGAffineTransformIdentity) {
                cairo_matrix_t m;
                cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
                cairo_transform(cr, &m);
            }
            if (flip != 1)
                cairo_scale(cr, flip, 1);
            cairo_translate(cr, -size.width / 2, -size.height / 2);
        }
        {
            // A view without subviews draws inside its bounds, so its group needs no more.
            bool leaf = view.subviews().empty() && !dynamic_cast<const UITableView*>(&view)
                && !dynamic_cast<const UITableViewCell*>(&view)
                && !dynamic_cast<const UIAlertView*>(&view);
            // Only a leaf, meaning a view with no subviews that is not a table, cell or alert,
            // gets a fade group bounded by its bounds; the rest are faded with no bound.
            Faded faded(cr, alpha, leaf ? std::optional<CGRect>(Bounds(size)) : std::nullopt);
            cairo_matrix_t childSpace;
            // Child space is the current matrix shifted by the bounds origin, matching the
            // translation DrawChildren applies.
            cairo_get_matrix(cr, &childSpace);
            CGRect bounds = view.bounds();
            cairo_matrix_translate(&childSpace, -bounds.origin.x, -bounds.origin.y);
            Cover inside = cover;
            if (dynamic_cast<const UIScrollView*>(&view)) {
                cairo_matrix_t m;
                cairo_get_matrix(cr, &m);
                auto whole = WholePixels(m, Bounds(size));
                // The same clip that DrawChildren computes, so the covers count only pixels the
                // scroll view shows.
                inside.clip = whole ? Intersection(*whole, cover.clip) : std::nullopt;
                if (!inside.clip)
                    inside.clip = cairo_rectangle_int_t { 0, 0, 0, 0 };
            }
            ChildCovers covers = CoversOfChildren(view, childSpace, inside);
            if (MayPassBounds(view)) {
                cairo_save(cr);
                cairo_rectangle(cr, 0, 0, size.width, size.height);
                cairo_clip(cr);
                // Own content is clipped only when it may pass the bounds, which saves a clip for
                // the common fills.
                DrawOwnContent(cr, view, size, o, covers.ownContent.Get());
                cairo_restore(cr);
            } else {
                DrawOwnContent(cr, view, size, o, covers.ownContent.Get());
            }
            // Children get the outer cover, because DrawChildren narrows its clip itself.
            DrawChildren(cr, view, size, o, cover, covers.eachChild);
            // Cell controls and alert texts go after the children, so they lie above the content
            // view and the backdrop.
            if (auto* cell = dynamic_cast<const UITableViewCell*>(&view))
                DrawCellControls(cr, *cell, size);
            if (auto* alert = dynamic_cast<const UIAlertView*>(&view))
                DrawAlertContent(cr, *alert);
        }
        cairo_restore(cr);
    }

    void DrawStatusStrip(cairo_t* cr, const RenderOptions& o)
    {
        FillRect(cr, CGRectMake(0, 0, ScreenWidth, StatusStripHeight), Look::StatusStrip());
        if (!UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible())
            return;
        double seconds = std::chrono::duration<double>(o.now.time_since_epoch()).count();
        // The network spinner sits at the strip's left and shares the render clock's phase.
        DrawActivityIndicator(
            cr, CGRectMake(6, 3, 14, 14), std::fmod(seconds / SpinSeconds, 1.0), true);
    }

    bool Moving(const UIView& view, Clock::time_point now)
    {
        // A hidden view never counts, and one at zero alpha counts only while its animation still
        // runs, such as a fade out to 0.
        if (view.isHidden() || view.alpha() <= 0) {
            // An alpha animation from a visible value still shows its way out.
            const auto& a = view.animationState();
            if (view.isHidden() || !a || now >= a->start + a->duration)
                return false;
        }
        if (const auto& a = view.animationState(); a && now < a->start + a->duration)
            return true;
        if (const auto& t = view.transitionState();
            t && t->transition != UIViewAnimationTransitionNone && now < t->start + t->duration)
            return true;
        if (auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view);
            spinner && spinner->isAnimating())
            return true;
        // Any moving descendant keeps frames coming.
        for (const auto& child : view.subviews()) {
            if (Moving(*child, now))
                return true;
        }
        return false;
    }

} // namespace

void DrawView(cairo_t* cr, const UIView& view, const RenderOptions& options)
{
    Draw(cr, view, options);
}

void DrawScreen(cairo_t* cr, const RenderOptions& options)
{
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The strip is drawn last, over everything.
    Region strip;
    // The strip's whole pixels count as covered for everything drawn beneath it.
    if (auto whole = WholePixels(m, CGRectMake(0, 0, ScreenWidth, StatusStripHeight)))
        strip.Add(*whole);
    Ref<UIWindow> window = UIWindow::keyWindow();
    Region behindWindow(strip.Get());
    // An opaque key window also lets the backdrop fill leave out the window's pixels.
    if (window && PaintsOpaquely(*window))
        if (auto whole = WholePixels(m, window->frame()))
            behindWindow.Add(*whole);
    // Views without a background of their own show the light screen behind them.
    FillRectUncovered(
        cr, CGRectMake(0, 0, ScreenWidth, ScreenHeight), Look::Surface(), behindWindow.Get());
    if (window)
        Draw(cr, *window, options, false, Cover { strip.Get(), std::nullopt });
    DrawStatusStrip(cr, options);
    cairo_restore(cr);
}

bool NeedsAnotherFrame(const UIView& root, Clock::time_point now)
{
    // A visible network indicator spins in the status strip, so on its own it keeps frames coming.
    return Moving(root, now)
        || UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
}

} // namespace platform::render
