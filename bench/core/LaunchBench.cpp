// The program launched headless as a person starts it (--snapshot: launch, write the screen,
// end in order, saving the queue), with a saved queue of 10,000 entries against an empty queue.
// Three measures of the same runs, in turns: from the start to the written screen (launch), from
// the written screen to the end of the process (the exit, with the queue's save), and the peak
// resident memory.

#include "core/NavItem.h"
#include "platform/xml/XmlSerializer.h"

#include "support/PairedRuns.h"
#include "support/Process.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>

namespace fs = std::filesystem;

namespace {

constexpr int QueueEntries = 10000;

std::string QueueText(int entries)
{
    std::vector<std::shared_ptr<NavItem>> queue;
    for (int i = 0; i < entries; ++i) {
        auto item = std::make_shared<NavItem>(
            "Song number " + std::to_string(i) + " of a long queue", "s" + std::to_string(i));
        item->isFolder = false;
        item->album = "Album " + std::to_string(i / 12);
        item->artist = "Artist " + std::to_string(i / 120);
        item->coverId = "c" + std::to_string(i / 12);
        item->genre = "Electronic";
        item->year = "1999";
        item->size = 3'000'000 + i;
        item->durationSeconds = 180 + i % 200;
        item->bitRate = 128;
        queue.push_back(item);
    }
    return platform::XmlSerializer::Write(queue);
}

struct Run {
    double launchMs = 0;
    double exitMs = 0;
    double peakMiB = 0;
};

// One start of the program in home, whose queue file is rewritten first.
Run Launch(const fs::path& home, const std::string& queueText)
{
    {
        std::ofstream(home / "queue.xml", std::ios::binary | std::ios::trunc) << queueText;
    }
    fs::path shot = home / "screen.png";
    fs::remove(shot);
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, home.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        throw std::runtime_error("cannot watch the documents folder");

    auto start = bench::BenchClock::now();
    pid_t pid = bench::Spawn({ CALYXO_EXECUTABLE, "--snapshot", shot.string() }, -1,
        { "CALYXO_HOME=" + home.string(), "CALYXO_HEADLESS=1", "CALYXO_AUDIO=null",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/calyxo-no-bus" });
    std::optional<bench::BenchClock::time_point> written;
    alignas(inotify_event) char events[4096];
    while (!written) {
        pollfd wait { watch, POLLIN, 0 };
        if (poll(&wait, 1, 20000) <= 0)
            break;
        ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && shot.filename() == event->name)
                written = bench::BenchClock::now();
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    bench::Ended ended = bench::Reap(pid);
    auto end = bench::BenchClock::now();
    if (!written || !WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0)
        throw std::runtime_error("the program did not launch, write its screen and end cleanly");
    using Ms = std::chrono::duration<double, std::milli>;
    return { Ms(*written - start).count(), Ms(end - *written).count(),
        double(ended.peakResidentKiB) / 1024.0 };
}

struct Measures {
    bench::PairedRuns launch, exit, peak;
    std::string error;
};

// The runs are made once and reported by three benchmarks, one per measure.
const Measures& Runs()
{
    static const Measures measures = [] {
        Measures m;
        try {
            std::string pattern = (fs::temp_directory_path() / "calyxo-launch-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("no temporary folder");
            fs::path root = pattern;
            fs::create_directories(root / "long");
            fs::create_directories(root / "empty");
            const std::string longQueue = QueueText(QueueEntries);
            const std::string emptyQueue = QueueText(0);
            // Both homes get their settings and folders before timing starts.
            Launch(root / "long", longQueue);
            Launch(root / "empty", emptyQueue);
            for (int i = 0; i < 7; ++i) {
                Run full, empty;
                bench::MeasurePair(
                    m.launch,
                    [&] {
                        full = Launch(root / "long", longQueue);
                        return full.launchMs;
                    },
                    [&] {
                        empty = Launch(root / "empty", emptyQueue);
                        return empty.launchMs;
                    });
                m.exit.Add(full.exitMs, empty.exitMs);
                m.peak.Add(full.peakMiB, empty.peakMiB);
            }
            fs::remove_all(root);
        } catch (const std::exception& failure) {
            m.error = failure.what();
        }
        return m;
    }();
    return measures;
}

void Report(benchmark::State& state, bench::PairedRuns Measures::*which, std::string_view unit)
{
    bench::ReportMeasured(state, &Runs, which, unit, "the same program with an empty queue");
}

void LaunchWith10000Entries(benchmark::State& state) { Report(state, &Measures::launch, "ms"); }
void ExitSavingThem(benchmark::State& state) { Report(state, &Measures::exit, "ms"); }
void PeakResident(benchmark::State& state) { Report(state, &Measures::peak, "MiB"); }

} // namespace

BENCHMARK(LaunchWith10000Entries)->Iterations(1);
BENCHMARK(ExitSavingThem)->Iterations(1);
BENCHMARK(PeakResident)->Iterations(1);

BENCHMARK_MAIN();
