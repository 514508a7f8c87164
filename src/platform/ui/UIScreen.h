#pragma once

#include "platform/graphics/CGGeometry.h"

namespace platform {

// The phone-shaped screen: 320 x 480 points, of which the top 20 are the status strip (it shows
// the network activity indicator). Any thread.
class UIScreen {
public:
    static const UIScreen& mainScreen();

    CGRect bounds() const { return CGRectMake(0, 0, 320, 480); }
    CGRect applicationFrame() const { return CGRectMake(0, 20, 320, 460); }
};

} // namespace platform
