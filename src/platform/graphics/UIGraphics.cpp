/*
 * Keeps a stack of offscreen contexts for each thread. Begin pushes a context, end pops one, and
 * the other calls read the top of the stack.
 */
#include "platform/graphics/UIGraphics.h"

#include "platform/graphics/ImageFormat.h"

#include <cmath>
#include <vector>

namespace platform {

namespace {
    // An entry of nothing stands for a context that could not be made, so begin and end pair up.
    thread_local std::vector<CGContextRef> imageContexts;
}

void UIGraphicsBeginImageContext(CGSize size)
{
    const double width = std::ceil(size.width);
    const double height = std::ceil(size.height);
    // A size of 0.3 by 10 rounds up to 1 by 10 and is made, while 0 by 10 or 9000 wide pushes an
    // empty entry. The negated form also refuses NaN.
    if (!(width >= 1 && height >= 1 && width <= MaxImageSide && height <= MaxImageSide)) {
        imageContexts.emplace_back();
        return;
    }
    imageContexts.emplace_back(std::make_shared<CGContext>(
        std::size_t(width), std::size_t(height), CGContext::Origin::TopLeft));
}

CGContextRef UIGraphicsGetCurrentContext()
{
    return imageContexts.empty() ? nullptr : imageContexts.back();
}

UIImageRef UIGraphicsGetImageFromCurrentImageContext()
{
    const CGContextRef context = UIGraphicsGetCurrentContext();
    // The top entry may be one of nothing from a refused begin, which gives nothing here as well.
    if (context.IsNothing())
        return nullptr;
    return UIImage::imageWithCGImage(context->MakeImage(), context->scale());
}

void UIGraphicsEndImageContext()
{
    // Popping an empty entry works like any other, so a refused begin still pairs with its end.
    if (!imageContexts.empty())
        imageContexts.pop_back();
}

} // namespace platform
