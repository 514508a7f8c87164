// A worker's post-and-wait round trip to the main loop, against the cheapest possible round
// trip between two threads: a promise handed over a queue to a thread that fulfils it.
#include "platform/foundation/RunLoop.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {

// A bare hand-off thread: takes promises and fulfils them.
class PromiseServer {
public:
    PromiseServer()
        : thread([this] { Loop(); })
    {
    }
    ~PromiseServer()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        cv.notify_one();
        thread.join();
    }

    void RoundTrip()
    {
        std::promise<void> done;
        auto future = done.get_future();
        {
            std::lock_guard lock(mutex);
            queue.push_back(&done);
        }
        cv.notify_one();
        future.wait();
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            auto* promise = queue.front();
            queue.pop_front();
            promise->set_value();
        }
    }

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::promise<void>*> queue;
    bool stopping = false;
    std::thread thread;
};

// Each iteration times a batch of round trips of each kind, in turns.
constexpr int TripsPerBatch = 20000;

void PostAndWaitRoundTrip(benchmark::State& state)
{
    // The main loop starts once and lives to the end of the program.
    static bool started = [] {
        std::thread([] { platform::RunLoop::Main().Run(); }).detach();
        return true;
    }();
    benchmark::DoNotOptimize(started);
    PromiseServer server;
    bench::PairedRuns runs;
    int counter = 0;
    auto perTripMicroseconds = [](bench::BenchClock::time_point start) {
        return bench::MillisecondsSince(start) * 1000.0 / TripsPerBatch;
    };
    for (auto _ : state) {
        bench::MeasurePair(
            runs,
            [&] {
                auto start = bench::BenchClock::now();
                for (int i = 0; i < TripsPerBatch; ++i)
                    platform::RunLoop::Main().PostAndWait([&] { ++counter; });
                return perTripMicroseconds(start);
            },
            [&] {
                auto start = bench::BenchClock::now();
                for (int i = 0; i < TripsPerBatch; ++i)
                    server.RoundTrip();
                return perTripMicroseconds(start);
            });
    }
    benchmark::DoNotOptimize(counter);
    runs.Report(state, "us per round trip", "promise handed to a bare thread");
}
BENCHMARK(PostAndWaitRoundTrip)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
