/*
 * These functions read screen options from the environment and command line and install the
 * screen. Installing sets the main screen scale and the snapshot writer. Then, unless headless, it
 * opens a window and hooks it to view redraws and the main run loop's waiting. The destructor
 * removes those hooks before the window goes.
 */
#include "platform/render/Screen.h"

#include "platform/foundation/Console.h"
#include "platform/graphics/NSBundle.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace platform::render {

namespace {

    bool Set(const char* name)
    {
        const char* value = std::getenv(name);
        return value && *value;
    }

} // namespace

ScreenOptions ScreenOptions::FromEnvironment(int argc, char* argv[])
{
    ScreenOptions options;
    // The scale is taken only if the whole value parses as a finite positive number. For example,
    // "2" is accepted, but "2x", "0" and "inf" are ignored.
    if (const char* text = std::getenv("CALYXO_SCALE"); text && *text) {
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end && *end == '\0' && std::isfinite(value) && value > 0)
            options.scale = value;
    }
    const char* headless = std::getenv("CALYXO_HEADLESS");
    // The screen runs headless when the variable is exactly "1", when neither display variable is
    // set and non-empty, or when --snapshot is passed.
    options.headless = (headless && std::string_view(headless) == "1")
        || (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"));
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--snapshot")
            options.headless = true;
    }
    return options;
}

std::unique_ptr<Screen> Screen::Install(const ScreenOptions& options)
{
    std::unique_ptr<Screen> screen(new Screen());
    screen->scale = options.scale;
    SetMainScreenScale(options.scale);
    double scale = options.scale;
    UIApplication::SetSnapshotWriter(
        [scale](const std::string& path) { WriteScreenSnapshot(path, scale); });
    if (options.headless)
        return screen;
    try {
        screen->window = ScreenWindow::Open(options.scale);
    } catch (const Failure& failure) {
        ConsoleLine(std::string("screen: ") + failure.what() + "; running without a window");
        return screen;
    }
    // The window outlives both hooks: the destructor takes them away first.
    ScreenWindow* window = screen->window.get();
    UIView::SetRedrawHandler([window] { window->SetNeedsRedraw(); });
    RunLoop::Main().SetWaiter(screen->window);
    return screen;
}

Screen::~Screen()
{
    // The snapshot writer is set even when headless, so it is cleared before the early return.
    UIApplication::SetSnapshotWriter(nullptr);
    if (!window)
        return;
    UIView::SetRedrawHandler(nullptr);
    RunLoop::Main().SetWaiter(nullptr);
    window.reset();
}

} // namespace platform::render
