#include "QueuePlayer.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every operator new in the process while counting is on.
namespace {
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
}

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Once optimised, GCC inlines the replaced new into its callers and then sees free() paired with
// new: the replacements below are that pair on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace audiotest;

TEST(AudioQueueAllocation, SteadyPlaybackAllocatesNothing)
{
    TempFolder folder;
    ParsedStream stream = Parse(ReadFile(MakeFixture(folder, Fixture::Cbr128Stereo, 2.0).mp3), 16384);
    // Counting starts and stops inside callbacks, after the first twenty, so only steady
    // playback is measured.
    std::atomic<int> completed { 0 };
    QueuePlayer player(stream, 8, 4, true);
    player.onCompleted = [&](int) {
        int n = completed.fetch_add(1);
        if (n == 20)
            counting = true;
        if (n == 220)
            counting = false;
        return true;
    };
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitUntil([&] { return completed.load() > 220; }));
    EXPECT_EQ(allocations.load(), 0);
}
