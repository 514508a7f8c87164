// A worker's post-and-wait round trip to the main loop, against the cheapest possible round
// trip between the same two threads: a promise handed over a queue to a thread that fulfils it.
#include "platform/foundation/RunLoop.h"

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

void BM_PromiseRoundTrip(benchmark::State& state)
{
    PromiseServer server;
    for (auto _ : state)
        server.RoundTrip();
}
BENCHMARK(BM_PromiseRoundTrip)->UseRealTime();

void BM_PostAndWaitRoundTrip(benchmark::State& state)
{
    // The benchmark body runs several times; the main loop starts once and lives to the end.
    static bool started = [] {
        std::thread([] { platform::RunLoop::Main().Run(); }).detach();
        return true;
    }();
    benchmark::DoNotOptimize(started);
    int counter = 0;
    for (auto _ : state)
        platform::RunLoop::Main().PostAndWait([&] { ++counter; });
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_PostAndWaitRoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
