#include "PlayerTestSupport.h"

#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace playertest;
using audiotest::Fixture;
using fixtures::TemporaryFolder;

namespace {

std::shared_ptr<StreamingPlayback> NewPlayer(EventLog& log, bool noParser = false)
{
    auto player = std::make_shared<StreamingPlayback>(noParser);
    log.Subscribe(*player);
    return player;
}

// Shuts the player down and waits for its release.
void Release(StreamingPlayback& player)
{
    player.Shutdown();
    EXPECT_TRUE(Eventually([&] { return player.cleanedUp.load(); }));
}

std::size_t PacketCount(const Bytes& mp3) { return audiotest::Parse(mp3, 16384).packets.size(); }

// The samples recorded so far, told by the length of the recording: reading it whole while it
// grows takes long enough that much of a track plays meanwhile.
std::size_t RecordedSamples(const path& wav)
{
    std::error_code error;
    std::uintmax_t bytes = audiotest::fs::file_size(wav, error);
    return error || bytes < 44 ? 0 : std::size_t(bytes - 44) / 2;
}

// Runs the feeding of a player on a thread of its own and tells how far it got.
class Feeder {
public:
    Feeder(StreamingPlayback& player, const Bytes& bytes, std::size_t chunk, bool markEnd)
        : thread([this, &player, &bytes, chunk, markEnd] {
            for (std::size_t at = 0; at < bytes.size(); at += chunk) {
                player.FeedBytes(bytes.data() + at, int(std::min(chunk, bytes.size() - at)), false);
                chunksFed.fetch_add(1);
            }
            if (markEnd)
                player.MarkEndOfData();
            done = true;
        })
    {
    }
    ~Feeder() { thread.join(); }

    std::atomic<int> chunksFed { 0 };
    std::atomic<bool> done { false };

private:
    std::thread thread;
};

} // namespace

struct WholeTrackCase {
    const char* name;
    Fixture fixture;
    double seconds;
};

void PrintTo(const WholeTrackCase& c, std::ostream* os) { *os << c.name; }

class WholeTrack : public testing::TestWithParam<WholeTrackCase> { };

// Fed in the stream worker's chunks and then ended, the track is heard to its last sample: the
// tail that fills no whole buffer too, even when the whole track is shorter than one buffer.
TEST_P(WholeTrack, PlaysEverySampleAndEndsOnce)
{
    TemporaryFolder folder;
    path wav = folder / "played.wav";
    audiotest::RecordedOutput recording(wav);
    audiotest::FixtureFiles files
        = audiotest::MakeFixture(folder, GetParam().fixture, GetParam().seconds);
    Bytes mp3 = audiotest::ReadFile(files.mp3);
    ASSERT_NE(PacketCount(mp3) % StreamingPlayback::PacketDescriptionCount, 0u)
        << "the track needs a tail";
    audiotest::Pcm reference = audiotest::ReferenceDecode(folder, files.clean);

    EventLog log;
    auto player = NewPlayer(log);
    FeedInChunks(*player, mp3);
    Clock::time_point endMarked = Clock::now();
    player->MarkEndOfData();
    ASSERT_TRUE(log.WaitFor("Finished"));
    ASSERT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));

    audiotest::Pcm played = audiotest::ReadWav(wav);
    ASSERT_EQ(played.samples.size(), reference.samples.size());
    EXPECT_TRUE(
        std::equal(played.samples.begin(), played.samples.end(), reference.samples.begin()));

    EXPECT_GE(log.First("Finished").at - endMarked, 2000ms);
    EXPECT_LT(log.First("Finished").at - endMarked, 60s);
    std::vector<EventLog::Entry> events = log.Entries();
    EXPECT_EQ(log.Count("Started"), 1);
    EXPECT_EQ(log.Count("Finished"), 1);
    EXPECT_EQ(log.Count("BuffersDrained"), 0);
    EXPECT_GE(log.Count("PacketsDecoded"), 1);
    EXPECT_EQ(events.back().name, "Finished");
    EXPECT_TRUE(log.senderWasAlwaysThePlayer);
    EXPECT_TRUE(player->disposed);
    EXPECT_FALSE(player->started);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WholeTrack,
    testing::Values(WholeTrackCase { "Stereo", Fixture::Cbr128Stereo, 3.0 },
        WholeTrackCase { "Mono22k", Fixture::Mono22k, 3.0 },
        WholeTrackCase { "ShorterThanOneBuffer", Fixture::Cbr128Stereo, 0.5 }),
    [](const testing::TestParamInfo<WholeTrackCase>& p) { return std::string(p.param.name); });

// 45 frames of 1,440 bytes fill a buffer; the 46th starts the next one, so the first buffer goes
// out with 45 descriptions.
TEST(StreamingPlayback, PacketThatDoesNotFitStartsANewBuffer)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(MakeWideFrameMp3(folder));
    audiotest::ParsedStream parsed = audiotest::Parse(mp3, 16384);
    for (const Bytes& packet : parsed.packets)
        ASSERT_EQ(packet.size(), WideFrameBytes);
    constexpr int PerBuffer = int(StreamingPlayback::BufferBytes / WideFrameBytes);
    static_assert(PerBuffer < StreamingPlayback::PacketDescriptionCount);
    int packets = int(parsed.packets.size());
    ASSERT_GT(packets, PerBuffer);

    EventLog log;
    auto player = NewPlayer(log);
    player->holdPaused = true; // nothing plays, so nothing completes
    FeedInChunks(*player, mp3);

    EXPECT_EQ(player->buffersEnqueued, packets / PerBuffer);
    StreamingPlayback::FillPosition fill = player->Fill();
    EXPECT_EQ(fill.fillBufferIndex, packets / PerBuffer);
    EXPECT_EQ(fill.packetsFilled, packets % PerBuffer);
    EXPECT_EQ(fill.bytesFilled, int(WideFrameBytes) * (packets % PerBuffer));
    Release(*player);
}

// A long track with tiny frames: far more than the ring holds.
class FullRing : public testing::Test {
protected:
    void SetUp() override
    {
        mp3 = audiotest::ReadFile(MakeNarrowFrameMp3(folder, 480.0));
        ASSERT_GT(mp3.size() / NarrowFrameBytes,
            std::size_t(
                StreamingPlayback::BufferCount * StreamingPlayback::PacketDescriptionCount + 100));
        player = NewPlayer(log);
        player->holdPaused = true;
    }

    // Waits until every buffer is queued and the feeder is stuck with data left.
    void WaitUntilRingIsFull(Feeder& feeder)
    {
        ASSERT_TRUE(
            Eventually([&] { return player->buffersEnqueued == StreamingPlayback::BufferCount; }));
        ASSERT_TRUE(Eventually([&] { return player->Fill().fillBufferIndex == 0; }));
        EXPECT_FALSE(feeder.done);
        EXPECT_LT(std::size_t(feeder.chunksFed) * 16384, mp3.size());
        EXPECT_EQ(player->buffersEnqueued, StreamingPlayback::BufferCount);
    }

    TemporaryFolder folder;
    Bytes mp3;
    EventLog log;
    std::shared_ptr<StreamingPlayback> player;
};

// With all buffers queued the feeder waits for the oldest one; once it has played, feeding goes
// on.
TEST_F(FullRing, FeedBytesBlocksUntilTheOldestBufferCompletes)
{
    Feeder feeder(*player, mp3, 16384, false);
    ASSERT_NO_FATAL_FAILURE(WaitUntilRingIsFull(feeder));
    int fedWhenFull = feeder.chunksFed;
    EXPECT_EQ(log.Count("Started"), 0);

    player->holdPaused = false;
    player->StartQueueIfNeeded();
    EXPECT_EQ(log.Count("Started"), 1);
    EXPECT_TRUE(Eventually([&] { return feeder.chunksFed > fedWhenFull; }));
    EXPECT_TRUE(Eventually([&] { return player->Fill().fillBufferIndex > 0; }));
    Release(*player);
}

// Shutdown wakes a feeder that waits for a free buffer; its remaining calls return at once.
TEST_F(FullRing, ShutdownReleasesAFeederBlockedOnTheRing)
{
    Feeder feeder(*player, mp3, 16384, false);
    ASSERT_NO_FATAL_FAILURE(WaitUntilRingIsFull(feeder));
    player->Shutdown();
    auto fiveRealSeconds = std::chrono::duration_cast<Clock::duration>(5s * Clock::Scale());
    EXPECT_TRUE(Eventually([&] { return feeder.done.load(); }, fiveRealSeconds));
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
    EXPECT_EQ(log.Count("Finished"), 0);
}

// A pre-fetch player fills and queues with its output paused and tells nobody, until it is taken
// over; then it starts, plays everything it queued, and ends.
TEST(StreamingPlayback, HeldPlayerFillsSilentlyUntilTakenOver)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 3.0).mp3);
    EventLog log;
    auto player = NewPlayer(log);
    player->holdPaused = true;
    FeedInChunks(*player, mp3);
    player->MarkEndOfData();
    player->EndFeed();

    int queued = int((PacketCount(mp3) + StreamingPlayback::PacketDescriptionCount - 1)
        / StreamingPlayback::PacketDescriptionCount);
    EXPECT_EQ(player->buffersEnqueued, queued);
    EXPECT_FALSE(player->started);
    EXPECT_TRUE(player->stopping);
    EXPECT_TRUE(log.Entries().empty());

    player->holdPaused = false;
    player->StartQueueIfNeeded();
    ASSERT_EQ(log.Count("Started"), 1);
    EXPECT_EQ(log.First("Started").thread, std::this_thread::get_id());
    EXPECT_TRUE(player->started);
    ASSERT_TRUE(log.WaitFor("Finished"));
    EXPECT_EQ(player->buffersEnqueued, 0);
    EXPECT_EQ(log.Count("PacketsDecoded"), 0);
    EXPECT_EQ(log.Count("BuffersDrained"), 0);
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
    EXPECT_EQ(log.Count("Finished"), 1);
}

struct QueuelessCase {
    const char* name;
    bool noParser;
    bool held; // the feed ends while the player is still held, before it is taken over
    Bytes fed;
};

void PrintTo(const QueuelessCase& c, std::ostream* os) { *os << c.name; }

class QueuelessPlayer : public testing::TestWithParam<QueuelessCase> { };

// A player that never learned its stream's format has no output queue. While bytes may still
// come it waits for them; once its feed has ended and it is taken over, it ends at once, on the
// calling thread and only once, so the owner moves on.
TEST_P(QueuelessPlayer, FinishesOnceItsFeedHasEnded)
{
    const QueuelessCase& c = GetParam();
    EventLog log;
    auto player = NewPlayer(log, c.noParser);
    player->holdPaused = c.held;
    player->FeedBytes(c.fed.data(), int(c.fed.size()), false);
    player->Pause();
    player->Resume();
    EXPECT_FALSE(player->paused);
    EXPECT_EQ(player->outputQueue, nullptr);

    if (!c.noParser) {
        player->StartQueueIfNeeded();
        EXPECT_EQ(log.Count("Finished"), 0);
        player->EndFeed();
        if (c.held) {
            EXPECT_EQ(log.Count("Finished"), 0);
            player->holdPaused = false;
        }
    }
    player->StartQueueIfNeeded();
    ASSERT_EQ(log.Count("Finished"), 1);
    EXPECT_EQ(log.First("Finished").thread, std::this_thread::get_id());
    EXPECT_EQ(log.Count("Started"), 0);
    EXPECT_EQ(player->StatusText(), BufferPlaceholder);
    EXPECT_EQ(player->item, nullptr);
    player->EndFeed();
    player->StartQueueIfNeeded();
    Release(*player);
    player->StartQueueIfNeeded();
    EXPECT_EQ(log.Count("Finished"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueuelessPlayer,
    testing::Values(QueuelessCase { "Placeholder", true, false, Bytes(4096, 0xFF) },
        QueuelessCase { "NothingFed", false, false, Bytes() },
        QueuelessCase { "NoFrames", false, false, Bytes(20000, 0x5A) },
        QueuelessCase { "NoFramesWhileHeld", false, true, Bytes(20000, 0x5A) },
        QueuelessCase {
            "OneLoneFrameHeader", false, false, { 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0 } }),
    [](const testing::TestParamInfo<QueuelessCase>& p) { return std::string(p.param.name); });

// Each time the queue runs dry while data may still come, the owner hears of it once; the queue
// plays on when data comes, and the dry queue at the real end is the end of the track instead.
TEST(StreamingPlayback, UnderrunRaisesBuffersDrainedOncePerDryQueue)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 6.0).mp3);
    // About 72 frames: one buffer queued, the rest in the fill buffer.
    constexpr std::size_t Portion = 30000;
    ASSERT_GT(mp3.size(), 3 * Portion);
    EventLog log;
    auto player = NewPlayer(log);

    FeedInChunks(*player, mp3, 16384, 0, Portion);
    ASSERT_TRUE(log.WaitFor("BuffersDrained", 1));
    EXPECT_EQ(player->buffersEnqueued, 0);
    FeedInChunks(*player, mp3, 16384, Portion, 2 * Portion);
    ASSERT_TRUE(log.WaitFor("BuffersDrained", 2));
    EXPECT_EQ(player->buffersEnqueued, 0);
    EXPECT_EQ(log.Count("Finished"), 0);
    EXPECT_FALSE(player->disposed);

    FeedInChunks(*player, mp3, 16384, 2 * Portion);
    player->MarkEndOfData();
    ASSERT_TRUE(log.WaitFor("Finished"));
    EXPECT_EQ(log.Count("BuffersDrained"), 2);
    EXPECT_EQ(log.Count("Started"), 1);
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
}

struct LateEndCase {
    const char* name;
    std::size_t frames; // frames fed
    bool endsOnTheMarkingThread;
};

void PrintTo(const LateEndCase& c, std::ostream* os) { *os << c.name; }

class EndAfterTheQueueRanDry : public testing::TestWithParam<LateEndCase> { };

// The data ends only after the last queued buffer has played: the track still ends, once, after
// the end delay: through the queued tail, or at once on the marking thread when nothing is left.
TEST_P(EndAfterTheQueueRanDry, FinishesOnce)
{
    TemporaryFolder folder;
    Bytes whole = audiotest::ReadFile(MakeNarrowFrameMp3(folder, 20.0));
    std::size_t size = NarrowFrameBytes * GetParam().frames;
    ASSERT_LE(size, whole.size());
    Bytes mp3(whole.begin(), whole.begin() + long(size));
    ASSERT_EQ(PacketCount(mp3), GetParam().frames);

    EventLog log;
    auto player = NewPlayer(log);
    FeedInChunks(*player, mp3);
    ASSERT_TRUE(log.WaitFor("BuffersDrained"));
    Clock::time_point endMarked = Clock::now();
    player->MarkEndOfData();
    ASSERT_TRUE(log.WaitFor("Finished"));
    EventLog::Entry finished = log.First("Finished");
    EXPECT_EQ(finished.thread == std::this_thread::get_id(), GetParam().endsOnTheMarkingThread);
    EXPECT_GE(finished.at - endMarked, 2000ms);
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
    EXPECT_EQ(log.Count("Finished"), 1);
    EXPECT_EQ(log.Count("BuffersDrained"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndAfterTheQueueRanDry,
    testing::Values(
        LateEndCase { "TailLeft", 100, false }, LateEndCase { "NothingLeft", 96, true }),
    [](const testing::TestParamInfo<LateEndCase>& p) { return std::string(p.param.name); });

// However often it is called, a player is released once; Shutdown(false) does nothing.
TEST(StreamingPlayback, ShutdownTwiceReleasesOnce)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 2.0).mp3);
    EventLog log;
    auto player = NewPlayer(log);
    auto untouched = NewPlayer(log);
    testing::internal::CaptureStderr();
    FeedInChunks(*player, mp3);
    ASSERT_NE(player->outputQueue, nullptr);
    untouched->Shutdown(false);
    player->Shutdown();
    player->Shutdown();
    player->Shutdown(true);
    ASSERT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
    // A release started after them all marks the end of what the console gets.
    auto marker = NewPlayer(log, true);
    Release(*marker);
    std::string console = testing::internal::GetCapturedStderr();

    std::size_t lines = 0;
    for (std::size_t at = console.find('\n'); at != std::string::npos;
         at = console.find('\n', at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << console;
    EXPECT_EQ(player->outputQueue, nullptr);
    EXPECT_FALSE(untouched->disposed);
    EXPECT_EQ(log.Count("Finished"), 0);
    Release(*untouched);
}

// A handler that fails keeps neither the track from ending nor its failure from the console: the
// player drops it, and a test build says what it dropped. The end of data raises on the caller's
// thread, so its drop is written before MarkEndOfData returns.
TEST(StreamingPlayback, AFailingHandlerIsDroppedButSaid)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 1.0).mp3);
    EventLog log;
    auto player = NewPlayer(log);
    player->PacketsDecoded.AddHandler([](const auto&) {
        throw platform::Failure(platform::FailureKind::InvalidOperation, "the handler's own fault");
    });
    testing::internal::CaptureStderr();
    FeedInChunks(*player, mp3);
    player->MarkEndOfData();
    std::string console = testing::internal::GetCapturedStderr();

    EXPECT_NE(console.find("dropped: "), std::string::npos) << console;
    EXPECT_NE(console.find("the handler's own fault"), std::string::npos) << console;
    EXPECT_TRUE(log.WaitFor("Finished"));
    Release(*player);
}

// A paused player is stopped with its output muted: every queued buffer comes back, and nothing
// more is heard.
TEST(StreamingPlayback, ShutdownOfAPausedPlayerStopsItMuted)
{
    TemporaryFolder folder;
    path wav = folder / "played.wav";
    audiotest::RecordedOutput recording(wav);
    Bytes mp3
        = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 60.0).mp3);
    EventLog log;
    auto player = NewPlayer(log);
    // The second half comes after the pause, so it waits in the ring however much of the first
    // half a loaded machine let play before the pause.
    std::size_t half = mp3.size() / 2;
    FeedInChunks(*player, mp3, 16384, 0, half);
    ASSERT_TRUE(Eventually([&] { return RecordedSamples(wav) > 10000; }));
    player->Pause();
    EXPECT_TRUE(player->paused);
    FeedInChunks(*player, mp3, 16384, half);
    // The sink writes what it mixed before the pause, then sleeps with nothing playing.
    ASSERT_TRUE(Eventually([] { return platform::AudioQueueOutputIdleForTests(); }));
    std::size_t heard = audiotest::ReadWav(wav).samples.size();
    ASSERT_GT(player->buffersEnqueued, 0);
    // The first half may have run out before the pause; the shutdown adds no such event.
    int drained = log.Count("BuffersDrained");

    player->Shutdown();
    EXPECT_TRUE(Eventually([&] { return player->buffersEnqueued == 0; }));
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
    audiotest::Pcm played = audiotest::ReadWav(wav);
    ASSERT_GE(played.samples.size(), heard);
    EXPECT_TRUE(std::all_of(played.samples.begin() + long(heard), played.samples.end(),
        [](std::int16_t s) { return s == 0; }));
    EXPECT_EQ(log.Count("Finished"), 0);
    EXPECT_EQ(log.Count("BuffersDrained"), drained);
}

// The owner's handlers post to the main thread and wait, while the main thread shuts the player
// down: the player holds no lock while it raises an event, so neither waits for the other.
TEST(StreamingPlayback, ShutdownOnTheMainThreadWhileAHandlerWaitsForIt)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 6.0).mp3);
    EventLog log;
    auto player = NewPlayer(log);
    std::atomic<int> handled { 0 };
    auto onMain = [&](const std::shared_ptr<StreamingPlayback>& sender) {
        platform::RunLoop::Main().PostAndWait([&] {
            if (++handled == 2)
                sender->Shutdown();
        });
    };
    player->PacketsDecoded.AddHandler(onMain);
    player->Started.AddHandler(onMain);

    std::mutex watchMutex;
    std::condition_variable watchChanged;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(watchMutex);
        if (!Clock::WaitFor(watchChanged, lock, 60s, [&] { return finished; })) {
            std::fprintf(stderr, "the feeder and the main thread wait for each other\n");
            std::abort();
        }
    });
    std::thread feeder([&] {
        FeedInChunks(*player, mp3);
        player->MarkEndOfData();
        platform::RunLoop::Main().Post([] { platform::RunLoop::Main().Stop(); });
    });
    platform::RunLoop::Main().Run();
    feeder.join();
    {
        std::lock_guard lock(watchMutex);
        finished = true;
    }
    watchChanged.notify_all();
    watchdog.join();

    EXPECT_GE(handled, 2);
    EXPECT_TRUE(player->disposed);
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
    EXPECT_EQ(log.Count("Finished"), 0);
}

// A handler that shuts the player down from inside FeedBytes: the parser is still at work below
// it, so the release waits until FeedBytes has returned.
TEST(StreamingPlayback, ReleaseWaitsForTheFeederToLeave)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 2.0).mp3);
    auto player = std::make_shared<StreamingPlayback>();
    bool releasedInside = true;
    player->PacketsDecoded.AddHandler([&](const std::shared_ptr<StreamingPlayback>& sender) {
        sender->Shutdown();
        releasedInside = Eventually([&] { return sender->cleanedUp.load(); }, 2s);
    });
    player->FeedBytes(mp3.data(), int(mp3.size()), false);
    EXPECT_FALSE(releasedInside);
    EXPECT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
}

// Feeding, ending, pausing and shutting down from different threads at every moment of a player's
// life leaves nothing for the sanitizers to report and always ends in a release.
TEST(StreamingPlayback, FeedAndShutdownRaces)
{
    TemporaryFolder folder;
    Bytes mp3 = audiotest::ReadFile(audiotest::MakeFixture(folder, Fixture::Cbr128Stereo, 1.0).mp3);
    constexpr std::size_t Chunk = 4096;
    const int chunks = int((mp3.size() + Chunk - 1) / Chunk);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto player = std::make_shared<StreamingPlayback>();
        // The end of the track may still be raising Finished when the round is over.
        auto finished = std::make_shared<std::atomic<int>>(0);
        player->Finished.AddHandler([finished](const auto&) { ++*finished; });
        {
            Feeder feeder(*player, mp3, Chunk, round % 2 == 0);
            int shutAfter = round % (chunks + 2);
            while (feeder.chunksFed < shutAfter && !feeder.done)
                std::this_thread::yield();
            switch (round % 3) {
            case 0:
                player->Pause();
                break;
            case 1:
                player->Resume();
                break;
            default:
                player->StartQueueIfNeeded();
                break;
            }
            player->Shutdown();
        }
        ASSERT_TRUE(Eventually([&] { return player->cleanedUp.load(); }));
        EXPECT_LE(*finished, 1);
    }
}
