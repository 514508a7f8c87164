#include "platform/foundation/ThreadPool.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

    // Long enough that bursts of short jobs reuse threads; in real time, since it is housekeeping.
    constexpr auto IdleThreadLifetime = std::chrono::seconds(30);

    struct Pool {
        std::mutex mutex;
        std::condition_variable work;
        std::deque<std::function<void()>> jobs; // guarded by mutex
        int idle = 0; // guarded by mutex
        int threads = 0; // guarded by mutex

        void Loop()
        {
            std::unique_lock lock(mutex);
            for (;;) {
                ++idle;
                bool gotWork
                    = work.wait_for(lock, IdleThreadLifetime, [&] { return !jobs.empty(); });
                --idle;
                if (!gotWork) {
                    --threads;
                    return;
                }
                auto job = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                try {
                    job();
                } catch (...) {
                    RunLoop::ReportEscapedFailure("background action", std::current_exception());
                }
                job = nullptr;
                lock.lock();
            }
        }
    };

    Pool& ThePool()
    {
        // Never destroyed: its threads may outlive static destruction at exit.
        static Pool* pool = new Pool();
        return *pool;
    }

} // namespace

void ThreadPool::Run(std::function<void()> action)
{
    Pool& pool = ThePool();
    bool spawn = false;
    {
        std::lock_guard lock(pool.mutex);
        pool.jobs.push_back(std::move(action));
        // Every queued job needs a thread of its own, or a blocking job could delay it.
        if (pool.idle < static_cast<int>(pool.jobs.size())) {
            ++pool.threads;
            spawn = true;
        }
    }
    if (spawn)
        std::thread([&pool] { pool.Loop(); }).detach();
    else
        pool.work.notify_one();
}

int ThreadPool::ThreadCount()
{
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.threads;
}

} // namespace platform
