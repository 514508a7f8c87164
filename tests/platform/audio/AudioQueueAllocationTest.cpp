#include "QueuePlayer.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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
    fixtures::TemporaryFolder folder;
    ParsedStream stream
        = Parse(ReadFile(MakeFixture(folder, Fixture::Cbr128Stereo, 2.0).mp3), 16384);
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

// A player allocates all its buffers before its first sample; none of their pages may be made
// resident (zeroed, or written by a heap header) until a buffer is filled.
TEST(AudioQueueAllocation, BuffersTakeNoMemoryUntilFilled)
{
    fixtures::TemporaryFolder folder;
    ParsedStream stream
        = Parse(ReadFile(MakeFixture(folder, Fixture::Cbr128Stereo, 0.5).mp3), 16384);
    QueuePlayer player(stream, 128, 48);
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> residency;
    std::size_t residentPages = 0;
    for (platform::AudioQueueBufferRef buffer : player.buffers) {
        auto start = reinterpret_cast<std::uintptr_t>(buffer->audioData) / page * page;
        auto end
            = reinterpret_cast<std::uintptr_t>(buffer->audioData) + buffer->audioDataBytesCapacity;
        residency.assign((end - start + page - 1) / page, 0);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, residency.data()), 0);
        for (unsigned char r : residency)
            residentPages += r & 1;
    }
    EXPECT_EQ(residentPages, 0u);

    // Filled, they play as before.
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitForCompletions(1));
}
