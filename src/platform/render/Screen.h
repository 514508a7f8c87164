#pragma once

#include "platform/render/ScreenWindow.h"

#include <memory>

namespace platform::render {

// How the program shows its screen.
struct ScreenOptions {
    // No window: the run loop keeps its own waiter and nothing is drawn until a snapshot.
    bool headless = false;
    // Pixels per point of the window and of snapshots.
    double scale = 2;

    // From the environment and the program's arguments: CALYXO_SCALE (a positive number; 2
    // when unset or invalid), headless with CALYXO_HEADLESS=1, with no DISPLAY or
    // WAYLAND_DISPLAY, or for a --snapshot run.
    static ScreenOptions FromEnvironment(int argc, char* argv[]);
};

// The screen installed into the toolkit: the snapshot writer for --snapshot always, and with a
// window its waiter and the redraw notice of every view. It stays installed for the object's
// life, so keep it across UIApplicationMain:
//
//     auto screen = platform::render::Screen::Install(
//         platform::render::ScreenOptions::FromEnvironment(argc, argv));
//     return platform::UIApplicationMain(argc, argv, nullptr, nullptr);
//
// Install and the destructor run on the thread that runs (or will run) the main loop. When a
// window was asked for but cannot be opened, one console line says why and the screen is
// headless.
class Screen {
public:
    static std::unique_ptr<Screen> Install(const ScreenOptions& options);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window, or nothing when headless.
    const std::shared_ptr<ScreenWindow>& Window() const { return window; }
    double Scale() const { return scale; }

private:
    Screen() = default;

    std::shared_ptr<ScreenWindow> window;
    double scale = 2;
};

} // namespace platform::render
