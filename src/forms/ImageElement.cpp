#include "forms/ImageElement.h"

#include "forms/DialogViewController.h"
#include "forms/FormToolkit.h"
#include "forms/ParentSection.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/runtime/ClassInfo.h"

#include <numbers>

using namespace platform;

namespace {

constexpr double ThumbnailWidth = 48;
constexpr double ThumbnailHeight = 43;
constexpr double CornerRadius = 10;

// A bitmap of the thumbnail's size; the caller releases it and its colour space.
CGContextRef MakeThumbnailBitmap(const CGColorSpaceRef& space)
{
    return CGBitmapContextCreate(nullptr, std::size_t(ThumbnailWidth), std::size_t(ThumbnailHeight),
        8, 0, space, kCGImageAlphaPremultipliedFirst);
}

// Rows at the ends of a grouped section have rounded left corners; the thumbnail follows them.
void ClipToRowCorners(const CGContextRef& ctx, bool first, bool last)
{
    constexpr double pi = std::numbers::pi;
    if (last) {
        CGContextMoveToPoint(ctx, 0, CornerRadius);
        CGContextAddArc(ctx, CornerRadius, CornerRadius, CornerRadius, pi, 1.5 * pi, 0);
    } else {
        CGContextMoveToPoint(ctx, 0, 0);
    }
    CGContextAddLineToPoint(ctx, ThumbnailWidth, 0);
    CGContextAddLineToPoint(ctx, ThumbnailWidth, ThumbnailHeight);
    if (first) {
        CGContextAddLineToPoint(ctx, CornerRadius, ThumbnailHeight);
        CGContextAddArc(
            ctx, CornerRadius, ThumbnailHeight - CornerRadius, CornerRadius, 0.5 * pi, pi, 0);
    } else {
        CGContextAddLineToPoint(ctx, 0, ThumbnailHeight);
    }
    CGContextClosePath(ctx);
    CGContextClip(ctx);
}

} // namespace

const CGRect ImageElement::thumbnailRect = CGRectMake(0, 0, ThumbnailWidth, ThumbnailHeight);

std::shared_ptr<UIImagePickerController>& ImageElement::sharedPicker()
{
    static auto* picker = new std::shared_ptr<UIImagePickerController>();
    return *picker;
}

ImageElement::ImageElement(UIImageRef image)
{
    Caption = std::string();
    if (!image) {
        Image = MakePlaceholderImage();
        Thumbnail = Image;
    } else {
        Image = std::move(image);
        Thumbnail = MakeThumbnail(Image);
    }
}

UIImageRef ImageElement::ChosenImage() const
{
    // Only the placeholder is both value and thumbnail; every thumbnail is made anew.
    return Image == Thumbnail ? UIImageRef() : Image;
}

UIImageRef ImageElement::MakePlaceholderImage()
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx = MakeThumbnailBitmap(space);
    CGImageRef bitmap;
    try {
        CGContextSetRGBStrokeColor(ctx, 1, 0, 0, 0.5);
        CGContextFillRect(ctx, thumbnailRect);
        bitmap = CGBitmapContextCreateImage(ctx);
    } catch (...) {
        CGContextRelease(ctx);
        CGColorSpaceRelease(space);
        throw;
    }
    CGContextRelease(ctx);
    CGColorSpaceRelease(space);
    return UIImage::imageWithCGImage(bitmap);
}

UIImageRef ImageElement::MakeThumbnail(const UIImageRef& source)
{
    UIGraphicsBeginImageContext(thumbnailRect.size);
    UIImageRef thumbnail;
    try {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        // The image context runs y down; drawing wants y up. The whole picture is fitted to the
        // thumbnail (scaling by the ratio of the sides to the thumbnail's would show only a
        // strip of any picture larger than the thumbnail).
        CGContextTranslateCTM(ctx, 0, ThumbnailHeight);
        CGContextScaleCTM(ctx, 1, -1);
        CGContextDrawImage(ctx, thumbnailRect, source->CGImage());
        thumbnail = UIGraphicsGetImageFromCurrentImageContext();
    } catch (...) {
        UIGraphicsEndImageContext();
        throw;
    }
    UIGraphicsEndImageContext();
    return thumbnail;
}

std::shared_ptr<UITableViewCell> ImageElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell)
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
    if (!Thumbnail)
        return cell;

    std::shared_ptr<FormSection> section = forms_detail::ParentSection(*this);
    bool first = section->RowCount() > 0 && section->RowAt(0).get() == this;
    bool last = section->RowCount() > 0 && section->RowAt(section->RowCount() - 1).get() == this;

    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx = MakeThumbnailBitmap(space);
    try {
        ClipToRowCorners(ctx, first, last);
        CGContextDrawImage(ctx, thumbnailRect, Thumbnail->CGImage());
        cell->imageView()->setImage(UIImage::imageWithCGImage(CGBitmapContextCreateImage(ctx)));
    } catch (...) {
        CGContextRelease(ctx);
        CGColorSpaceRelease(space);
        throw;
    }
    CGContextRelease(ctx);
    CGColorSpaceRelease(space);
    return cell;
}

void ImageElement::OnRowSelected(
    DialogViewController& dialog, const Ref<UITableView>&, const NSIndexPath&)
{
    auto& picker = sharedPicker();
    if (!picker)
        picker = std::make_shared<UIImagePickerController>();
    picker->setDelegate(std::make_shared<MyDelegate>(weak_from_this()));
    dialog.ShowController(picker);
    presenter = dialog.SharedAs<DialogViewController>();
}

void ImageElement::OnImagePicked(const UIImageRef& image)
{
    Image = image;
    Thumbnail = MakeThumbnail(image);
    if (auto dialog = presenter.lock())
        dialog->dismissModalViewControllerAnimated(true);
}

void ImageElement::Release(bool disposing)
{
    if (!disposing)
        return;
    // Only the thumbnail is the row's own (the placeholder is value and thumbnail at once). The
    // value may be the record's picture as well, given or written back: releasing its bitmap
    // would empty it there too, so the row only lets go of its reference.
    if (Thumbnail)
        Thumbnail->release();
    Thumbnail = nullptr;
    Image = nullptr;
}

ImageElement::MyDelegate::MyDelegate(std::weak_ptr<FormElement> owner)
    : owner(std::move(owner))
{
}

const ClassInfo& ImageElement::MyDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<MyDelegate, UIImagePickerControllerDelegate>("ImageElement+MyDelegate")
              .NoFactory()
              .Selector("imagePickerController:didFinishPickingImage:editingInfo:",
                  &MyDelegate::didFinishPickingImage)
              .Register();
    return info;
}

void ImageElement::MyDelegate::didFinishPickingImage(
    const Ref<UIImagePickerController>&, const UIImageRef& image, const Ref<Object>&)
{
    if (auto element = std::dynamic_pointer_cast<ImageElement>(owner.lock()))
        element->OnImagePicked(image);
}
