/*
 * Runs timer expiries on one shared service thread. Start bumps the timer's generation and queues
 * its due time with a weak pointer to the shared State. The service thread sleeps until the
 * earliest item, then Fire checks that the item is still current, reschedules or disables the
 * timer, and hands each handler to ThreadPool. Stop and the destructor never touch the queue: they
 * only change the generation and the enabled flag, which Fire and the pool jobs check under the
 * timer's mutex.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/ThreadPool.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Owned by the Timer. The service queue and the pool jobs hold only weak pointers, so once the
// timer is destroyed its pending work finds nothing to lock.
struct Timer::State {
    std::mutex mutex;
    Clock::duration interval; // guarded by mutex
    bool autoReset = false; // guarded by mutex
    bool enabled = false; // guarded by mutex
    std::uint64_t generation = 0; // guarded by mutex; a Start or Stop outdates older schedules
    HandlerId nextHandler = 1; // guarded by mutex
    std::vector<std::pair<HandlerId, std::function<void()>>> handlers; // guarded by mutex
};

namespace {

    // One thread that sleeps until the earliest due timer and hands its handlers to the pool.
    class TimerService {
    public:
        static TimerService& Get()
        {
            // Never destroyed: its thread runs until the process ends.
            static TimerService* service = new TimerService();
            return *service;
        }

        void Schedule(
            Clock::time_point due, std::weak_ptr<Timer::State> timer, std::uint64_t generation)
        {
            {
                std::lock_guard lock(mutex);
                queue.emplace(due, Item { std::move(timer), generation });
            }
            changed.notify_one();
        }

    private:
        struct Item {
            std::weak_ptr<Timer::State> timer;
            std::uint64_t generation;
        };

        TimerService()
        {
            std::thread([this] { Loop(); }).detach();
        }

        void Loop()
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (queue.empty()) {
                    changed.wait(lock, [&] { return !queue.empty(); });
                    continue;
                }
                auto due = queue.begin()->first;
                if (Clock::now() < due) {
                    // Only this thread erases from queue, so it cannot become empty during the
                    // wait and begin() in the predicate stays valid. An earlier item ends the
                    // wait, and the loop then picks again.
                    Clock::WaitUntil(
                        changed, lock, due, [&] { return queue.begin()->first < due; });
                    continue;
                }
                Item item = std::move(queue.begin()->second);
                queue.erase(queue.begin());
                // Released before Fire, which takes the timer's mutex and then, through Schedule,
                // this mutex again.
                lock.unlock();
                Fire(due, item);
                lock.lock();
            }
        }

        void Fire(Clock::time_point due, const Item& item)
        {
            auto timer = item.timer.lock();
            if (!timer)
                return;
            std::vector<std::function<void()>> toRun;
            {
                std::lock_guard lock(timer->mutex);
                if (!timer->enabled || timer->generation != item.generation)
                    return;
                // The repeat is due one interval after the previous due time, not after now, so a
                // late expiry does not shift later ones. It uses the interval as it is at this
                // moment.
                if (timer->autoReset)
                    Schedule(due + timer->interval, item.timer, item.generation);
                else
                    timer->enabled = false;
                // Copied under the lock and run outside it, so a handler can call Start, Stop or
                // RemoveElapsed on its own timer without deadlock.
                for (auto& [id, handler] : timer->handlers)
                    toRun.push_back(handler);
            }
            for (auto& handler : toRun)
                ThreadPool::Run([timer = item.timer, generation = item.generation,
                                    handler = std::move(handler)] {
                    if (StoppedSince(timer, generation))
                        return;
                    handler();
                });
        }

        // A handler still waiting for its pool thread when the timer is stopped or destroyed
        // must not run: its timer's owner counts on nothing firing after the Stop.
        static bool StoppedSince(const std::weak_ptr<Timer::State>& timer, std::uint64_t generation)
        {
            auto state = timer.lock();
            if (!state)
                return true;
            std::lock_guard lock(state->mutex);
            // Both tests are needed. A one-shot expiry clears enabled but keeps the generation,
            // and a Start after the expiry changes the generation but leaves enabled set. In
            // either case the handler still runs.
            return state->generation != generation && !state->enabled;
        }

        std::mutex mutex;
        std::condition_variable changed;
        std::multimap<Clock::time_point, Item> queue; // guarded by mutex
    };

} // namespace

Timer::Timer(Clock::duration interval)
    : state(std::make_shared<State>())
{
    state->interval = interval;
}

Timer::~Timer() { Stop(); }

void Timer::SetInterval(Clock::duration interval)
{
    std::lock_guard lock(state->mutex);
    state->interval = interval;
}

Clock::duration Timer::Interval() const
{
    std::lock_guard lock(state->mutex);
    return state->interval;
}

void Timer::SetAutoReset(bool autoReset)
{
    std::lock_guard lock(state->mutex);
    state->autoReset = autoReset;
}

bool Timer::AutoReset() const
{
    std::lock_guard lock(state->mutex);
    return state->autoReset;
}

Timer::HandlerId Timer::AddElapsed(std::function<void()> handler)
{
    std::lock_guard lock(state->mutex);
    HandlerId id = state->nextHandler++;
    state->handlers.emplace_back(id, std::move(handler));
    return id;
}

void Timer::RemoveElapsed(HandlerId id)
{
    std::lock_guard lock(state->mutex);
    // A handler that Fire has already copied still runs in that round.
    std::erase_if(state->handlers, [id](const auto& entry) { return entry.first == id; });
}

void Timer::Start()
{
    Clock::time_point due;
    std::uint64_t generation;
    {
        std::lock_guard lock(state->mutex);
        state->enabled = true;
        // Every older queue item becomes stale. Such items stay queued until due and are then
        // dropped in Fire.
        generation = ++state->generation;
        due = Clock::now() + state->interval;
    }
    TimerService::Get().Schedule(due, state, generation);
}

void Timer::Stop()
{
    std::lock_guard lock(state->mutex);
    state->enabled = false;
    // Nothing leaves the queue here. The new generation alone stops the pending item and any
    // handler that has not begun.
    ++state->generation;
}

bool Timer::Enabled() const
{
    std::lock_guard lock(state->mutex);
    return state->enabled;
}

} // namespace platform
