/*
 * Builds an icon-and-caption row whose height follows the caption's measured height, and which
 * raises its Activated actions when tapped. The caption font is made on first use and shared by
 * cell building and height measuring, so both see the same metrics. A static helper draws a square
 * badge image from a template and two centred texts.
 */
#include "forms/IconCaptionElement.h"

#include "forms/FormToolkit.h"
#include "platform/foundation/Failure.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>

using namespace platform;

namespace {

// The row height floor and the badge's side, in points and pixels.
constexpr float MinimumRowHeight = 63;
constexpr std::size_t BadgeSide = 57;

// Draws the text invisibly to learn its width, then draws it centred on the baseline.
void DrawCentred(const CGContextRef& context, std::string_view text, CGFloat baseline)
{
    // Invisible drawing still advances the text position, which gives the width. Example: a width
    // of 21 puts the text at x = (57 − 21) / 2 = 18.
    CGContextSetTextDrawingMode(context, kCGTextInvisible);
    CGPoint before = CGContextGetTextPosition(context);
    CGContextShowText(context, text);
    CGPoint after = CGContextGetTextPosition(context);
    CGFloat width = after.x - before.x;
    CGContextSetTextDrawingMode(context, kCGTextFill);
    CGContextShowTextAtPoint(context, (BadgeSide - width) / 2, baseline, text);
}

} // namespace

IconCaptionElement::IconCaptionElement(UIImageRef icon, std::optional<std::string> caption)
    : FormElement(std::move(caption))
{
    // Checked in the delegated constructor, so a failure comes before any action is added.
    if (!icon)
        throw Failure(std::string(NoIconMessage));
    Icon = std::move(icon);
}

IconCaptionElement::IconCaptionElement(
    UIImageRef icon, std::optional<std::string> caption, ActionList::Action action)
    : IconCaptionElement(std::move(icon), std::move(caption))
{
    if (action)
        Activated.Add(std::move(action));
}

ActionList::ActionId IconCaptionElement::AddActivated(ActionList::Action action)
{
    return Activated.Add(std::move(action));
}

void IconCaptionElement::RemoveActivated(ActionList::ActionId id) { Activated.Remove(id); }

UIFontRef IconCaptionElement::TextFont()
{
    // Made on first use; setting none makes the next call build the default font again.
    if (!textFont)
        textFont = UIFont::fontWithName(forms_detail::FormFontName, forms_detail::FormFontSize);
    return textFont;
}

void IconCaptionElement::SetTextFont(UIFontRef font) { textFont = std::move(font); }

std::shared_ptr<UITableViewCell> IconCaptionElement::MakeCell(const Ref<UITableView>& tableView)
{
    // A reused cell keeps the previous row's settings, so every setting below is applied on each
    // call; only the selection style is set just once, at creation.
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
        cell->setSelectionStyle(UITableViewCellSelectionStyleBlue);
    }
    cell->setAccessoryType(static_cast<UITableViewCellAccessoryType>(RowAccessory));
    const Ref<UILabel>& label = cell->textLabel();
    label->setText(Caption);
    label->setFont(TextFont());
    label->setLineBreakMode(static_cast<UILineBreakMode>(CaptionLineBreak));
    label->setNumberOfLines(CaptionLineCount);
    label->setContentMode(static_cast<UIViewContentMode>(CaptionContentMode));
    cell->imageView()->setImage(Icon);
    return cell;
}

float IconCaptionElement::RowHeight(const Ref<UITableView>&, const NSIndexPath&)
{
    // Example: a caption measuring 40 points gives max(50, 63) = 63; one measuring 80 gives 90.
    CGSize size = sizeWithFont(Caption, TextFont(),
        CGSizeMake(forms_detail::MeasureWidth, forms_detail::MeasureHeight),
        static_cast<UILineBreakMode>(CaptionLineBreak));
    return std::max(static_cast<float>(size.height + 10), MinimumRowHeight);
}

void IconCaptionElement::OnRowSelected(
    DialogViewController&, const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    // The row is deselected with animation whether or not any action ran.
    if (!Activated.IsEmpty())
        Activated.Raise();
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void IconCaptionElement::Release(bool) { }

UIImageRef IconCaptionElement::MakeBadgeImage(
    const UIImageRef& templateImage, std::string_view topText, std::string_view bottomText)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // RGBA at 8 bits per component: 57 × 4 = 228 bytes per row.
    CGContextRef context = CGBitmapContextCreate(
        nullptr, BadgeSide, BadgeSide, 8, BadgeSide * 4, space, kCGImageAlphaPremultipliedLast);
    // Releases the context and colour space on every way out of the function, including a throw
    // after this point.
    struct Releaser {
        CGContextRef& context;
        CGColorSpaceRef& space;
        ~Releaser()
        {
            CGContextRelease(context);
            CGColorSpaceRelease(space);
        }
    } releaser { context, space };

    CGContextDrawImage(context, CGRectMake(0, 0, BadgeSide, BadgeSide), templateImage->CGImage());
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextSelectFont(context, forms_detail::FormFontName, 10, kCGEncodingMacRoman);
    // Bitmap contexts put the origin at the bottom left, so baseline 46 lies near the top and 9
    // near the bottom.
    DrawCentred(context, topText, 46);
    CGContextSelectFont(context, forms_detail::BadgeFontName, 32, kCGEncodingMacRoman);
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    DrawCentred(context, bottomText, 9);
    CGContextStrokePath(context);
    CGImageRef image = CGBitmapContextCreateImage(context);
    UIImageRef badge = UIImage::imageWithCGImage(image);
    // The UIImage is made from the image before this function lets go of its own reference to it.
    CGImageRelease(image);
    return badge;
}
