// Scrolling the queue screen of the program, launched in this process on a queue of 1,000
// entries (every fifth a favourite, every seventh cached): one wheel notch (the rows that scroll
// in made by the queue's data source, marks and all) and the frame drawn at scale 2, against the
// same screen drawn again without moving, in turns. Both sides are the main thread's CPU time.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/NavItem.h"
#include "core/StateFiles.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/ScreenInput.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr int QueueEntries = 1000;
constexpr int NotchesPerBatch = 20;
constexpr double Scale = 2;

double ThreadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The documents folder with the queue, its favourites and cached tracks, removed at the end.
struct Home {
    fs::path path;

    Home()
    {
        std::string pattern = (fs::temp_directory_path() / "calyxo-scroll-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path = pattern;
        setenv("CALYXO_HOME", path.c_str(), 1);
        fs::create_directories(path / FavoritesFolder);
        fs::create_directories(path / AudioCacheFolder);
        std::vector<std::shared_ptr<NavItem>> queue;
        for (int i = 0; i < QueueEntries; ++i) {
            std::string id = "s" + std::to_string(i);
            auto item = std::make_shared<NavItem>("Song number " + std::to_string(i), id);
            item->isFolder = false;
            item->artist = "Artist " + std::to_string(i / 120);
            item->album = "Album " + std::to_string(i / 12);
            queue.push_back(item);
            if (i % 5 == 0)
                SaveNavItem(*item, path / FavoritesFolder / id);
            if (i % 7 == 0)
                std::ofstream(path / AudioCacheFolder / id) << "audio";
        }
        SaveQueue(queue, QueueFile);
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

// The program's main loop on a thread of its own, from launch to termination.
class LaunchedProgram {
public:
    LaunchedProgram()
    {
        RegisterApplicationClasses();
        loop = std::thread([] {
            std::string name = "calyxo";
            char* argv[] = { name.data(), nullptr };
            UIApplicationMain(1, argv, nullptr, nullptr);
        });
        RunLoop::Main().WaitUntilRunning();
        for (int i = 0; i < 3000; ++i) {
            bool launched = false;
            try {
                RunLoop::Main().PostAndWait(
                    [&] { launched = UIApplication::sharedApplication()->delegate() != nullptr; });
            } catch (const Failure&) {
                break; // the loop stopped: the launch failed
            }
            if (launched)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        End();
        throw std::runtime_error("the program did not launch");
    }
    ~LaunchedProgram() { End(); }

    void End()
    {
        if (!loop.joinable())
            return;
        UIApplication::sharedApplication()->RequestTermination();
        loop.join();
    }

private:
    std::thread loop;
};

void ScrollTheQueue(benchmark::State& state)
{
    setenv("CALYXO_RESOURCES", CALYXO_BUNDLE, 0);
    setenv("CALYXO_HEADLESS", "1", 1);
    setenv("CALYXO_AUDIO", "null", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/calyxo-no-bus", 1);
    bench::PairedRuns runs;
    try {
        Home home;
        LaunchedProgram program;
        RunLoop::Main().PostAndWait([&] {
            auto app = UIApplication::sharedApplication()->delegate().As<AppDelegate>();
            Ref<UITableView> table = app->tblQueue();
            if (!table || table->numberOfRowsInSection(0) != QueueEntries)
                throw std::runtime_error("the queue screen does not show the queue");
            render::ScreenInput input;
            CGRect frame = table->frame();
            CGPoint inside { frame.origin.x + frame.size.width / 2,
                frame.origin.y + frame.size.height / 2 };
            for (Ref<UIView> up = table->superview(); up; up = up->superview()) {
                inside.x += up->frame().origin.x - up->bounds().origin.x;
                inside.y += up->frame().origin.y - up->bounds().origin.y;
            }
            auto notches = [&] {
                // Back to the top, untimed, before the end of the queue stops the notches.
                CGSize content = table->contentSize();
                if (table->contentOffset().y + 2 * NotchesPerBatch * 3 * table->rowHeight()
                    > content.height) {
                    table->setContentOffset(CGPointMake(0, 0));
                    render::RenderScreen(Scale);
                }
                double start = ThreadCpuMilliseconds();
                for (int i = 0; i < NotchesPerBatch; ++i) {
                    input.WheelTurned(inside, CGPointMake(0, 1));
                    render::RenderScreen(Scale);
                }
                return (ThreadCpuMilliseconds() - start) / NotchesPerBatch;
            };
            auto redraws = [&] {
                double start = ThreadCpuMilliseconds();
                for (int i = 0; i < NotchesPerBatch; ++i)
                    render::RenderScreen(Scale);
                return (ThreadCpuMilliseconds() - start) / NotchesPerBatch;
            };
            // Fonts, images and the first cells are made before anything is timed.
            notches();
            redraws();
            for (auto _ : state)
                bench::MeasurePair(runs, notches, redraws);
        });
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    runs.Report(state, "ms CPU per frame", "the same screen drawn again without moving");
}

} // namespace

BENCHMARK(ScrollTheQueue)->Iterations(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
