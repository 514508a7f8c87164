/*
 * Hands out one immutable screen, created on first use.
 */
#include "platform/ui/UIScreen.h"

namespace platform {

const UIScreen& UIScreen::mainScreen()
{
    static const UIScreen screen;
    return screen;
}

} // namespace platform
