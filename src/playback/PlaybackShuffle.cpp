// Shuffling the play queue.

#include "playback/PlaybackController.h"

#include "core/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Random.h"

#include <algorithm>
#include <map>
#include <mutex>

using namespace platform;

namespace {

// Keys are drawn from [ShuffleKeyMin, ShuffleKeyEnd); a key already taken is drawn again, so
// the order is a permutation whatever the draws.
constexpr std::int32_t ShuffleKeyMin = 1;
constexpr std::int32_t ShuffleKeyEnd = 9'999'999;

} // namespace

void PlaybackController::ShuffleQueue(bool keepCurrentFirst)
{
    try {
        Random random(Clock::LocalSecondOfMinute());
        std::int32_t shownIndex = 0;
        std::size_t count = 0;
        {
            std::lock_guard lock(model.queue->monitor);
            std::map<std::int32_t, std::shared_ptr<NavItem>> byKey;
            for (auto& entry : model.queue->items) {
                std::int32_t key = random.Next(ShuffleKeyMin, ShuffleKeyEnd);
                while (byKey.contains(key))
                    key = random.Next(ShuffleKeyMin, ShuffleKeyEnd);
                byKey.emplace(key, std::move(entry));
            }
            model.queue->items.clear();
            for (auto& [key, entry] : byKey)
                model.queue->items.push_back(std::move(entry));

            auto& items = model.queue->items;
            const auto current = model.currentItem.load();
            if (keepCurrentFirst && current) {
                auto at = std::find(items.begin(), items.end(), current);
                // An entry that has left the queue is not put back into it.
                if (at != items.end())
                    std::rotate(items.begin(), at, at + 1);
            }
            if (current && model.currentIndex > -1) {
                auto at = std::find(items.begin(), items.end(), current);
                model.currentIndex = at == items.end() ? -1 : std::int32_t(at - items.begin());
            }
            shownIndex = model.currentIndex;
            count = items.size();
        }

        // The table is renewed without the queue lock: its data source waits for the main thread
        // and reads the queue under the lock itself.
        display.ShowShuffledQueue(shownIndex, count);
    } catch (const Failure&) {
        // An empty queue has no first row to scroll to; the shuffle itself is done.
    }
}
