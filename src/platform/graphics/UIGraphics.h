#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

namespace platform {

// Image contexts form a stack per thread. A context's pixels are the size rounded up to whole
// points, at scale 1; its origin is the top left, y down.
void UIGraphicsBeginImageContext(CGSize size);
// The innermost image context of this thread, or nothing.
CGContextRef UIGraphicsGetCurrentContext();
// The innermost context's pixels as an image, or nothing when there is no context.
UIImageRef UIGraphicsGetImageFromCurrentImageContext();
// Ends the innermost context; with none it does nothing.
void UIGraphicsEndImageContext();

} // namespace platform
