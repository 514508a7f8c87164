#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/render/ScreenInput.h"
#include "platform/render/Snapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace platform::render {

// The one window showing the screen at a scale, and the run loop's waiter: the main thread
// sleeps in SDL's event wait until a window event, a post (Wake) or the next timer deadline,
// dispatches what came, and draws the screen again only when a view asked for it (or while
// something animates). Closing the window ends the application through its terminate callback;
// regaining focus after losing it tells the application it became active again.
//
// Open, Wait, DrawNow and the destructor run on the main thread; Wake on any thread.
class ScreenWindow : public RunLoopWaiter {
public:
    // Opens the window (320 x 480 points at scale pixels a point). A failure names SDL's reason
    // when there is no display to open it on.
    static std::shared_ptr<ScreenWindow> Open(double scale);
    ~ScreenWindow() override;
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    void Wait(std::optional<Clock::time_point> deadline) override;
    void Wake() override;

    // A view changed: the next wait draws first. Main thread.
    void SetNeedsRedraw() { dirty = true; }
    // Draws the screen into the window now.
    void DrawNow();

    double Scale() const { return scale; }
    // Frames drawn so far (tests see that an unchanged window draws nothing more). Any thread.
    std::uint64_t FramesDrawn() const { return frames.load(); }
    // A copy of the last frame drawn, or nothing before the first. Main thread.
    Surface LastFrame() const;
    ScreenInput& Input() { return input; }

    // Told when an audio output device comes or goes (added true/false), on the main thread;
    // the audio session turns these into route changes. SDL reports them only while its audio
    // part is running.
    using AudioDeviceHandler = std::function<void(bool added)>;
    void SetAudioDeviceHandler(AudioDeviceHandler handler);

    // Hands one SDL event to the window as if it had come from the event queue (the waiter's
    // own path; tests push synthetic events through SDL instead).
    void Dispatch(const SDL_Event& event);

private:
    ScreenWindow(SDL_Window* window, double scale, std::uint32_t wakeEvent);
    CGPoint ToPoints(int x, int y) const;

    SDL_Window* window;
    double scale;
    std::uint32_t wakeEventType;
    std::atomic<bool> wakePending { false };
    std::atomic<std::uint64_t> frames { 0 };
    bool dirty = true; // main thread
    bool focusLost = false; // main thread
    bool exposed = false; // main thread
    Surface frame; // main thread: the last frame drawn
    ScreenInput input;
    AudioDeviceHandler audioDevices; // main thread
};

} // namespace platform::render
