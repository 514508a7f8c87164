/*
 * Opens the one SDL window, turns SDL events into input and application calls, and copies each
 * rendered frame into the window. Wait is the run loop's sleep. It first draws if a view asked for
 * it or something moves, then blocks in SDL's event wait until an event, a Wake or the deadline,
 * and the wait is capped at one frame interval while anything moves. It then dispatches every
 * queued event. Wake may be called from any thread; it posts a registered user event, and
 * wakePending keeps at most one such event queued until Dispatch takes it. Pointer positions
 * arrive in pixels and are divided by the scale into points.
 */
#include "platform/render/ScreenWindow.h"

#include "platform/foundation/Failure.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace platform::render {

namespace {

    // While something moves on screen, frames come this often (real time).
    constexpr auto FrameInterval = std::chrono::milliseconds(16);

    // The wait in whole milliseconds (rounded up, so the deadline has passed on return).
    std::optional<int> TimeoutMs(std::optional<std::chrono::steady_clock::time_point> until)
    {
        if (!until)
            return std::nullopt;
        auto left = *until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return 0;
        // Example: 2.3 ms left becomes 3, so the wait never ends just short of the deadline; very
        // long waits are capped at INT_MAX, the most an int timeout holds.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(std::min<long long>(ms, INT_MAX));
    }

    // The desktop's clipboard, through SDL.
    class DesktopClipboard : public Clipboard {
    public:
        void SetText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
        std::optional<std::string> Text() override
        {
            if (!SDL_HasClipboardText())
                return std::nullopt;
            // SDL hands back its own allocation, which is copied and freed with SDL_free; a null
            // result counts as no text.
            char* text = SDL_GetClipboardText();
            if (!text)
                return std::nullopt;
            std::string copy = text;
            SDL_free(text);
            return copy;
        }
    };

    KeyModifiers ModifiersOf(std::uint16_t mod)
    {
        return KeyModifiers { (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0 };
    }

} // namespace

std::shared_ptr<ScreenWindow> ScreenWindow::Open(double scale)
{
    // NaN, infinities, zero and negative scales are refused before SDL is touched, so nothing
    // needs shutting down.
    if (!std::isfinite(scale) || scale <= 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "the window scale is a positive number");
    // The window shows a bitmap the renderer drew: X11's own framebuffer does, with no GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Failure(FailureKind::InvalidOperation, std::string("no window: ") + SDL_GetError());
    // Reserves an event type for Wake; SDL returns the all-ones value when none is left, and the
    // check below treats that like a failed window.
    std::uint32_t wake = SDL_RegisterEvents(1);
    // Rounded up, so a 320-point width at scale 1.25 gives 400 pixels and a fractional product
    // never crops the last point.
    int w = static_cast<int>(std::ceil(ScreenWidth * scale));
    int h = static_cast<int>(std::ceil(ScreenHeight * scale));
    SDL_Window* window = SDL_CreateWindow(
        "Calyxo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (!window || wake == std::uint32_t(-1)) {
        // Read before the cleanup calls, which may replace SDL's error text.
        std::string reason = SDL_GetError();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Failure(FailureKind::InvalidOperation, "no window: " + reason);
    }
    SDL_StartTextInput();
    // make_shared cannot reach the private constructor, hence new.
    return std::shared_ptr<ScreenWindow>(new ScreenWindow(window, scale, wake));
}

ScreenWindow::ScreenWindow(SDL_Window* window, double scale, std::uint32_t wakeEvent)
    : window(window)
    , scale(scale)
    , wakeEventType(wakeEvent)
{
    input.SetClipboard(std::make_shared<DesktopClipboard>());
}

ScreenWindow::~ScreenWindow()
{
    SDL_StopTextInput();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last part of SDL to go frees its process-wide state (hints, its bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

void ScreenWindow::Wake()
{
    // One wake event in the queue is enough until the waiter has taken it.
    if (wakePending.exchange(true))
        return;
    // Only the caller that turned the flag from false to true gets here, so of two threads waking
    // at once only one pushes.
    SDL_Event event {};
    event.type = wakeEventType;
    // A refused push clears the flag again; otherwise every later Wake would return early and the
    // waiter could sleep through its post.
    if (SDL_PushEvent(&event) != 1)
        wakePending = false;
}

void ScreenWindow::Wait(std::optional<Clock::time_point> deadline)
{
    Ref<UIWindow> key = UIWindow::keyWindow();
    bool moving = key && NeedsAnotherFrame(*key, Clock::Now());
    // Until the window system shows the window, a frame would only be drawn again on exposure.
    if (exposed && (dirty || moving))
        DrawNow();
    std::optional<std::chrono::steady_clock::time_point> until;
    if (deadline)
        until = Clock::ToReal(*deadline);
    if (moving) {
        auto next = std::chrono::steady_clock::now() + FrameInterval;
        // The earlier of the deadline and the next frame wins: a timer due in 5 ms wakes before
        // the 16 ms frame.
        until = until ? std::min(*until, next) : next;
    }
    SDL_Event event;
    std::optional<int> timeout = TimeoutMs(until);
    // Zero means timeout or error, and then nothing is dispatched.
    int got = timeout ? SDL_WaitEventTimeout(&event, *timeout) : SDL_WaitEvent(&event);
    if (!got)
        return;
    Dispatch(event);
    // Everything already queued is handled in this one wait, so a burst of motion events costs one
    // redraw pass.
    while (SDL_PollEvent(&event))
        Dispatch(event);
}

// Example: pixel (300, 90) at scale 2 is point (150, 45).
CGPoint ScreenWindow::ToPoints(int x, int y) const { return CGPointMake(x / scale, y / scale); }

void ScreenWindow::Dispatch(const SDL_Event& event)
{
    // Checked before the switch because the registered type is a runtime value, not a case label;
    // taking the event only lets the next Wake post again.
    if (event.type == wakeEventType) {
        wakePending = false;
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        UIApplication::sharedApplication()->RequestTermination();
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            UIApplication::sharedApplication()->RequestTermination();
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focusLost = true;
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Only a return counts: the first focus of a new window is part of the launch.
            if (focusLost) {
                focusLost = false;
                UIApplication::sharedApplication()->SendDidBecomeActive();
            }
            return;
        case SDL_WINDOWEVENT_EXPOSED:
            // Wait draws nothing before the first exposure; each exposure also asks for a full
            // redraw.
            exposed = true;
            dirty = true;
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            dirty = true;
            return;
        default:
            return;
        }
    case SDL_MOUSEBUTTONDOWN:
        // Only the left button acts; modifiers are read from SDL's current state at dispatch time,
        // not from the event.
        if (event.button.button == SDL_BUTTON_LEFT)
            input.MouseDown(
                ToPoints(event.button.x, event.button.y), ModifiersOf(SDL_GetModState()));
        return;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            input.MouseUp(ToPoints(event.button.x, event.button.y));
        return;
    case SDL_MOUSEMOTION:
        // Motion counts only as a drag with the left button held; hover moves are dropped.
        if (event.motion.state & SDL_BUTTON_LMASK)
            input.MouseMove(ToPoints(event.motion.x, event.motion.y));
        return;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // A flipped device reports reversed values, and multiplying by -1 gives every device the
        // same sense.
        double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Turning the wheel away from the user shows what lies above.
        input.WheelTurned(ToPoints(x, y), CGPointMake(event.wheel.x * flip, -event.wheel.y * flip));
        return;
    }
    case SDL_TEXTINPUT:
        input.TextTyped(event.text.text);
        return;
    case SDL_KEYDOWN: {
        std::optional<ScreenKey> key;
        // Only editing, navigation and shortcut letter keys are mapped; printable characters reach
        // the input through SDL_TEXTINPUT instead.
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            key = ScreenKey::Backspace;
            break;
        case SDLK_DELETE:
            key = ScreenKey::Delete;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key = ScreenKey::Return;
            break;
        case SDLK_TAB:
            key = ScreenKey::Tab;
            break;
        case SDLK_ESCAPE:
            key = ScreenKey::Escape;
            break;
        case SDLK_LEFT:
            key = ScreenKey::Left;
            break;
        case SDLK_RIGHT:
            key = ScreenKey::Right;
            break;
        case SDLK_HOME:
            key = ScreenKey::Home;
            break;
        case SDLK_END:
            key = ScreenKey::End;
            break;
        case SDLK_a:
            key = ScreenKey::A;
            break;
        case SDLK_c:
            key = ScreenKey::C;
            break;
        case SDLK_x:
            key = ScreenKey::X;
            break;
        case SDLK_v:
            key = ScreenKey::V;
            break;
        default:
            break;
        }
        if (key)
            input.KeyPressed(*key, ModifiersOf(event.key.keysym.mod));
        return;
    }
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
        // Capture devices are skipped. A throwing handler is reported and swallowed, so the
        // failure cannot escape the wait.
        if (!event.adevice.iscapture && audioDevices) {
            try {
                audioDevices(event.type == SDL_AUDIODEVICEADDED);
            } catch (...) {
                RunLoop::ReportEscapedFailure("audio device handler", std::current_exception());
            }
        }
        return;
    default:
        return;
    }
}

void ScreenWindow::SetAudioDeviceHandler(AudioDeviceHandler handler)
{
    audioDevices = std::move(handler);
}

void ScreenWindow::DrawNow()
{
    // Cleared before rendering, so a redraw asked for during it still leaves the flag set for the
    // next wait.
    dirty = false;
    frame = RenderScreen(scale);
    if (Ref<UIWindow> key = UIWindow::keyWindow())
        key->ClearNeedsDisplay();
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target)
        return;
    cairo_surface_t* s = frame.get();
    // Wraps cairo's pixels without copying, using cairo's stride; the kept frame must outlive this
    // surface, which it does until the next DrawNow.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(s),
        cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), 32,
        cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_ARGB8888);
    if (!source)
        return;
    // No blending: the premultiplied pixels replace the window's content rather than being
    // composited over the previous frame.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
    ++frames;
}

Surface ScreenWindow::LastFrame() const
{
    if (!frame)
        return nullptr;
    cairo_surface_t* s = frame.get();
    Surface copy(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)));
    cairo_t* cr = cairo_create(copy.get());
    cairo_set_source_surface(cr, s, 0, 0);
    // SOURCE copies pixels with their alpha instead of painting over the new surface's transparent
    // start.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy.get());
    return copy;
}

} // namespace platform::render
