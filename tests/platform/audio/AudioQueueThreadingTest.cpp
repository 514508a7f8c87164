#include "QueuePlayer.h"

#include "platform/foundation/RunLoop.h"

#include <cmath>

using namespace audiotest;
using platform::Clock;

namespace {

// One short tone, parsed once per test process.
class AudioQueueThreading : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new fixtures::TemporaryFolder("calyxo-audio");
        stream = new ParsedStream(
            Parse(ReadFile(MakeFixture(*folder, Fixture::Cbr128Stereo, 2.0).mp3), 16384));
        mono = new ParsedStream(
            Parse(ReadFile(MakeFixture(*folder, Fixture::Mono22k, 2.0).mp3), 16384));
    }
    static void TearDownTestSuite()
    {
        delete stream;
        delete mono;
        delete folder;
    }

    static fixtures::TemporaryFolder* folder;
    static ParsedStream* stream;
    static ParsedStream* mono;
};

fixtures::TemporaryFolder* AudioQueueThreading::folder = nullptr;
ParsedStream* AudioQueueThreading::stream = nullptr;
ParsedStream* AudioQueueThreading::mono = nullptr;

// Runs the main loop on a thread of its own for the length of a test.
class MainLoopThread {
public:
    MainLoopThread()
        : thread([] { platform::RunLoop::Main().Run(); })
    {
        // After another case stopped the loop, a post-and-wait fails until it runs again.
        platform::RunLoop::Main().WaitUntilRunning();
    }
    ~MainLoopThread()
    {
        platform::RunLoop::Main().Stop();
        thread.join();
        // Nothing this case left behind runs in the next one's loop.
        platform::RunLoop::Main().DiscardPending();
    }

private:
    std::thread thread;
};

} // namespace

TEST_F(AudioQueueThreading, CompletionsRunOneAtATimeInOrderOnTheQueueThread)
{
    QueuePlayer player(*stream, 6, 3);
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    ASSERT_TRUE(player.WaitForCompletions(20));

    std::lock_guard lock(player.mutex);
    std::thread::id queueThread = player.completions[0].thread;
    EXPECT_NE(queueThread, std::this_thread::get_id());
    for (std::size_t i = 0; i < player.completions.size(); ++i) {
        EXPECT_EQ(player.completions[i].buffer, int(i % 6)) << i;
        EXPECT_EQ(player.completions[i].thread, queueThread) << i;
        EXPECT_EQ(player.completions[i].depth, 1) << i;
    }
}

TEST_F(AudioQueueThreading, PauseHoldsCompletionsAndStartResumes)
{
    QueuePlayer player(*stream, 4, 3);
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    ASSERT_TRUE(player.WaitForCompletions(3));
    ASSERT_EQ(platform::AudioQueuePause(player.queue), 0);
    // A callback already under way when the pause came may still finish.
    std::size_t atPause = player.CompletionCount() + 1;

    // Several buffers' worth of playing time passes without a completion.
    EXPECT_FALSE(player.WaitForCompletions(atPause + 1, 1s));

    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitForCompletions(atPause + 4));
    std::lock_guard lock(player.mutex);
    for (std::size_t i = 0; i < player.completions.size(); ++i)
        EXPECT_EQ(player.completions[i].buffer, int(i % 4)) << i;
}

TEST_F(AudioQueueThreading, StopCompletesEveryEnqueuedBufferAndWakesAWaitingFeeder)
{
    QueuePlayer player(*stream, 8, 4);
    player.SetRefill(false);
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);

    // A feeder that waits for the first buffer back, as a player does when all are queued.
    std::thread feeder([&] { player.WaitForCompletions(1); });
    ASSERT_EQ(platform::AudioQueueStop(player.queue), 0);
    feeder.join();

    ASSERT_TRUE(player.WaitUntilDrained());
    std::lock_guard lock(player.mutex);
    ASSERT_EQ(player.completions.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(player.completions[std::size_t(i)].buffer, i);
        EXPECT_NE(player.completions[std::size_t(i)].thread, std::this_thread::get_id());
    }
}

// Stop and flush both hand back every queued buffer; only a flush keeps the queue playing (or
// paused), so what is queued after it plays without another start.
TEST_F(AudioQueueThreading, StopIdlesTheQueueWhileFlushKeepsItsState)
{
    enum class Discard { Stop, Flush };
    struct Case {
        const char* name;
        bool pauseFirst;
        Discard discard;
        bool playsOnWithoutStart;
    } cases[] = {
        { "stop", false, Discard::Stop, false },
        { "flush while playing", false, Discard::Flush, true },
        { "flush while paused", true, Discard::Flush, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueuePlayer player(*stream, 6, 4);
        player.refill = false;
        player.EnqueueAll();
        ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
        if (c.pauseFirst) {
            ASSERT_EQ(platform::AudioQueuePause(player.queue), 0);
        }
        ASSERT_EQ(c.discard == Discard::Stop ? platform::AudioQueueStop(player.queue)
                                             : platform::AudioQueueFlush(player.queue),
            0);
        ASSERT_TRUE(player.WaitUntilDrained());
        ASSERT_EQ(player.CompletionCount(), 6u);

        player.FillAndEnqueue(0);
        if (c.playsOnWithoutStart) {
            EXPECT_TRUE(player.WaitForCompletions(7));
            continue;
        }
        EXPECT_FALSE(player.WaitForCompletions(7, 500ms));
        ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
        EXPECT_TRUE(player.WaitForCompletions(7));
    }
}

TEST_F(AudioQueueThreading, CallbackMayStopEnqueueAndSetVolumeOnItsOwnQueue)
{
    // What the callback touches outlives the player, whose end waits for its callbacks.
    std::atomic<int> seen { 0 };
    std::atomic<bool> callsOk { true };
    std::atomic<platform::AudioQueueBufferRef> kept { nullptr };
    QueuePlayer player(*stream, 4, 3);
    player.onCompleted = [&](int buffer) {
        if (++seen != 2)
            return seen < 2;
        // Inside the callback: stop, queue this buffer again and change the volume.
        kept = player.buffers[std::size_t(buffer)];
        callsOk = platform::AudioQueueStop(player.queue) == 0
            && platform::AudioQueueSetParameter(player.queue, platform::AudioQueueParamVolume, 0.5f)
                == 0;
        return true;
    };
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);

    // The three buffers queued at the stop (the first one refilled) complete unplayed, in order;
    // the one queued again inside the callback waits for a start.
    ASSERT_TRUE(player.WaitForCompletions(5));
    EXPECT_TRUE(callsOk);
    EXPECT_FALSE(player.WaitForCompletions(6, 500ms));
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitForCompletions(6));
    std::lock_guard lock(player.mutex);
    std::vector<int> order;
    for (const auto& c : player.completions)
        order.push_back(c.buffer);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 0, 1 }));
    EXPECT_EQ(player.buffers[1], kept.load());
}

TEST_F(AudioQueueThreading, DisposeDuringASleepingCallbackReturnsAtOnceAndStartsNoOther)
{
    auto player = std::make_unique<QueuePlayer>(*stream, 6, 2);
    std::mutex m;
    std::condition_variable cv;
    bool inCallback = false;
    std::atomic<bool> returned { false };
    std::atomic<int> calls { 0 };
    player->onCompleted = [&](int) {
        if (++calls == 1) {
            {
                std::lock_guard lock(m);
                inCallback = true;
            }
            cv.notify_all();
            Clock::Sleep(2s);
            returned = true;
        }
        return false;
    };
    player->EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player->queue), 0);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(Clock::WaitFor(cv, lock, 60s, [&] { return inCallback; }));
    }
    ASSERT_EQ(platform::AudioQueueDispose(player->queue), 0);
    EXPECT_FALSE(returned.load());
    player->queue = nullptr;

    // The sleeping callback ends; none of the five other buffers completes after it.
    EXPECT_TRUE(player->WaitForCompletions(1, 30s));
    EXPECT_FALSE(player->WaitForCompletions(2, 2s));
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(AudioQueueThreading, BlockedCallbackHoldsBackOnlyItsOwnQueue)
{
    std::atomic<bool> bPlayedOn { false };
    std::atomic<bool> blocked { false };
    QueuePlayer b(*mono, 4, 2, true);
    QueuePlayer a(*stream, 4, 2);
    // a's first callback holds its thread until b has completed twenty more buffers, which a
    // callback thread shared with a would never see.
    a.onCompleted = [&](int) {
        if (!blocked.exchange(true)) {
            std::size_t atBlock = b.CompletionCount();
            bPlayedOn = b.WaitForCompletions(atBlock + 20);
        }
        return true;
    };
    a.EnqueueAll();
    b.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(b.queue), 0);
    ASSERT_EQ(platform::AudioQueueStart(a.queue), 0);
    ASSERT_TRUE(a.WaitForCompletions(2, 120s));
    EXPECT_TRUE(bPlayedOn);
}

TEST_F(AudioQueueThreading, CallbackWaitingForTheMainThreadThatPausesTheQueueFinishes)
{
    MainLoopThread loop;
    std::atomic<int> statuses { -1 };
    QueuePlayer player(*stream, 4, 3);
    player.onCompleted = [&](int) {
        // The main thread works this queue while its callback thread waits for it.
        platform::RunLoop::Main().PostAndWait([&] {
            statuses = platform::AudioQueuePause(player.queue)
                | platform::AudioQueueStart(player.queue) | platform::AudioQueuePause(player.queue);
        });
        return false;
    };
    player.EnqueueAll();
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    ASSERT_TRUE(player.WaitForCompletions(1));
    EXPECT_EQ(statuses.load(), 0);
    // The queue was left paused.
    EXPECT_FALSE(player.WaitForCompletions(2, 1s));
}

TEST_F(AudioQueueThreading, RedundantStateCallsSucceedAndChangeNothing)
{
    QueuePlayer player(*stream, 3, 2);
    player.EnqueueAll();
    EXPECT_EQ(platform::AudioQueuePause(player.queue), 0); // never started
    EXPECT_FALSE(player.WaitForCompletions(1, 500ms));
    EXPECT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitForCompletions(2));

    EXPECT_EQ(platform::AudioQueuePause(player.queue), 0);
    std::size_t atPause = player.CompletionCount() + 1;
    EXPECT_EQ(platform::AudioQueueStart(player.queue), 0); // on a paused queue: resumes
    EXPECT_EQ(platform::AudioQueueStart(player.queue), 0); // on a playing one: nothing
    EXPECT_TRUE(player.WaitForCompletions(atPause + 2));

    player.SetRefill(false);
    EXPECT_EQ(platform::AudioQueueStop(player.queue), 0);
    ASSERT_TRUE(player.WaitUntilDrained());
    std::size_t afterStop = player.CompletionCount();
    EXPECT_EQ(platform::AudioQueueStop(player.queue), 0); // on a stopped queue
    EXPECT_FALSE(player.WaitForCompletions(afterStop + 1, 500ms));

    // And it still plays afterwards.
    player.SetRefill(true);
    player.FillAndEnqueue(0);
    EXPECT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitForCompletions(afterStop + 1));
}

TEST_F(AudioQueueThreading, DamagedBuffersCompleteWithoutHarm)
{
    QueuePlayer player(*stream, 3, 4);
    player.SetRefill(false);
    // A good buffer, one whose last packet is cut short, and one of noise.
    player.FillAndEnqueue(0);
    platform::AudioQueueBufferRef cut = player.buffers[1];
    const Bytes& p = stream->packets[10];
    std::copy(p.begin(), p.end(), static_cast<std::uint8_t*>(cut->audioData));
    cut->audioDataByteSize = std::uint32_t(p.size() / 2);
    ASSERT_EQ(platform::AudioQueueEnqueueBuffer(player.queue, cut, 0, nullptr), 0);
    platform::AudioQueueBufferRef noise = player.buffers[2];
    for (std::uint32_t i = 0; i < 4000; ++i)
        static_cast<std::uint8_t*>(noise->audioData)[i] = std::uint8_t(i * 7919 >> 3);
    noise->audioDataByteSize = 4000;
    ASSERT_EQ(platform::AudioQueueEnqueueBuffer(player.queue, noise, 0, nullptr), 0);
    {
        std::lock_guard lock(player.mutex);
        player.outstanding += 2;
    }
    ASSERT_EQ(platform::AudioQueueStart(player.queue), 0);
    EXPECT_TRUE(player.WaitUntilDrained());
}

TEST_F(AudioQueueThreading, RefusesBadCalls)
{
    QueuePlayer player(*stream, 1, 2);
    platform::AudioQueueBufferRef b = player.buffers[0];
    platform::AudioStreamPacketDescription outside { 10, 0, 70000 };
    b->audioDataByteSize = 100;
    EXPECT_EQ(platform::AudioQueueEnqueueBuffer(player.queue, b, 1, &outside),
        platform::AudioStatusInvalidArgument);
    player.FillAndEnqueue(0);
    EXPECT_EQ(platform::AudioQueueEnqueueBuffer(player.queue, b, 0, nullptr),
        platform::AudioStatusBufferInUse);
    EXPECT_EQ(platform::AudioQueueFreeBuffer(player.queue, b), platform::AudioStatusBufferInUse);
    platform::AudioQueueBuffer stranger;
    EXPECT_EQ(platform::AudioQueueEnqueueBuffer(player.queue, &stranger, 0, nullptr),
        platform::AudioStatusInvalidHandle);
    EXPECT_EQ(platform::AudioQueueSetParameter(player.queue, 2, 1.0f),
        platform::AudioStatusUnknownProperty);
    for (float volume : { -0.01f, 1.01f, std::nanf("") })
        EXPECT_EQ(
            platform::AudioQueueSetParameter(player.queue, platform::AudioQueueParamVolume, volume),
            platform::AudioStatusInvalidArgument)
            << volume;
    for (float volume : { 0.0f, 1.0f })
        EXPECT_EQ(
            platform::AudioQueueSetParameter(player.queue, platform::AudioQueueParamVolume, volume),
            0)
            << volume;
    EXPECT_EQ(platform::AudioQueueSetProperty(
                  player.queue, platform::AudioQueuePropertyMagicCookie, "ab", 2),
        0);

    platform::AudioStreamBasicDescription pcm = stream->format;
    pcm.formatId = platform::FourCharCode("lpcm");
    platform::AudioQueueRef q = nullptr;
    EXPECT_EQ(platform::AudioQueueNewOutput(
                  &pcm, [](void*, platform::AudioQueueRef, platform::AudioQueueBufferRef) {},
                  nullptr, &q),
        platform::AudioStatusUnsupportedFormat);
}
