// The program as main.cpp starts it, in its window, with a hand for first_sample_bench: it reads
// commands on its standard input and answers one line each on its standard output.
//
//   (nothing)  "ready" once the window has drawn the launched screen, the queue table shows its
//              rows and the launch's own fetches have ended: a person could tap now.
//   tap ROW    clicks the middle of that queue row through the window's event queue, as a mouse
//              does, and answers "tapped NS": the steady clock just before the click.
//   stop       stops playback as the stop button does and answers "stopped" once the output has
//              played out everything and sleeps, and the window has settled again.
//   quit       ends the program in order.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "platform/audio/AudioQueue.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Screen.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "playback/StreamingPlayback.h"
#include "screens/BrowseLists.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace platform;

namespace {

void Answer(const std::string& line) { std::cout << line << std::endl; }

// Polled: the hand waits outside any measure, and the program has no event for these states.
template <typename Condition> void Await(Condition condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::shared_ptr<AppDelegate> Controller()
{
    std::shared_ptr<AppDelegate> app;
    RunLoop::Main().PostAndWait([&] {
        if (auto delegate = UIApplication::sharedApplication()->delegate())
            app = delegate.As<AppDelegate>().Shared();
    });
    return app;
}

// The middle of the row in window pixels.
SDL_Point RowCentre(AppDelegate& app, int row, double scale)
{
    SDL_Point point {};
    RunLoop::Main().PostAndWait([&] {
        auto table = app.tblQueue();
        CGRect rect = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        CGPoint p = CGPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + 10);
        for (Ref<UIView> view = table; view; view = view->superview()) {
            p.x += view->frame().origin.x - view->bounds().origin.x;
            p.y += view->frame().origin.y - view->bounds().origin.y;
        }
        point = { int(p.x * scale), int(p.y * scale) };
    });
    return point;
}

void Click(SDL_Point at)
{
    SDL_Event event {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = at.x;
    event.button.y = at.y;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

void Hand(const render::Screen& screen)
{
    std::shared_ptr<AppDelegate> app;
    Await([&] { return (app = Controller()) != nullptr; });
    // Drawn, nothing moves, and no frame came for a few looks: the moment a person's tap would
    // come.
    auto settle = [&] {
        std::uint64_t lastFrames = 0;
        int quiet = 0;
        Await([&] {
            bool still = false;
            std::uint64_t frames = 0;
            RunLoop::Main().PostAndWait([&] {
                auto window = UIWindow::keyWindow();
                frames = screen.Window()->FramesDrawn();
                still = window && frames > 0 && !render::NeedsAnotherFrame(*window, Clock::Now())
                    && app->tblQueue()->numberOfRowsInSection(0) > 0;
            });
            quiet = still && frames == lastFrames ? quiet + 1 : 0;
            lastFrames = frames;
            return quiet >= 5;
        });
    };
    settle();
    // The composition root always makes the browse lists.
    auto& lists = static_cast<BrowseLists&>(*app->browseLists);
    for (const auto& worker : { lists.indexWorker, lists.playlistsWorker })
        if (worker)
            worker->WaitUntilEnded(std::chrono::seconds(30));
    Answer("ready");

    std::string command;
    while (std::cin >> command) {
        if (command == "tap") {
            int row = 0;
            std::cin >> row;
            SDL_Point at = RowCentre(*app, row, screen.Scale());
            auto now = std::chrono::steady_clock::now().time_since_epoch();
            Click(at);
            Answer("tapped "
                + std::to_string(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        } else if (command == "stop") {
            auto stopped = app->model.player.load();
            app->StopPlayback(false);
            Await([&] { return !stopped || stopped->cleanedUp; });
            Await([] { return AudioQueueOutputIdleForTests(); });
            settle();
            Answer("stopped");
        } else if (command == "quit") {
            break;
        }
    }
    app.reset();
    RunLoop::Main().Post([] { UIApplication::sharedApplication()->RequestTermination(); });
}

} // namespace

int main(int argc, char* argv[])
{
    auto screen = render::Screen::Install(render::ScreenOptions::FromEnvironment(argc, argv));
    if (const auto& window = screen->Window()) {
        window->SetAudioDeviceHandler([](bool added) {
            if (added)
                OutputDeviceAdded();
            else
                OutputDeviceRemoved();
        });
    }
    if (!screen->Window()) {
        std::fprintf(stderr, "first_tap_program: no window\n");
        return 2;
    }
    std::thread([&screen] { Hand(*screen); }).detach();
    return AppEntry::Main(argc, argv);
}
