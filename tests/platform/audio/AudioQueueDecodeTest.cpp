#include "QueuePlayer.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/OutputVolume.h"

#include <cstdlib>

using namespace audiotest;

namespace {

// Plays the whole stream through a queue into the WAV sink and returns all it has recorded.
Pcm PlayIntoWav(const fs::path& wav, const ParsedStream& stream, float volume = 1.0f)
{
    {
        QueuePlayer player(stream, 8, 48);
        EXPECT_EQ(
            platform::AudioQueueSetParameter(player.queue, platform::AudioQueueParamVolume, volume),
            0);
        player.EnqueueAll();
        EXPECT_EQ(platform::AudioQueueStart(player.queue), 0);
        EXPECT_TRUE(player.WaitUntilDrained());
    }
    return ReadWav(wav);
}

class DecodeFixture : public testing::TestWithParam<Fixture> { };

} // namespace

// Every frame is decoded the way the reference decoder does it, with nothing dropped at the start.
TEST_P(DecodeFixture, PlaysTheReferenceSamples)
{
    constexpr std::size_t DroppedLeadingSamples = 0;
    fixtures::TemporaryFolder folder;
    const FixtureInfo& info = InfoOf(GetParam());
    FixtureFiles files = MakeFixture(folder, GetParam());
    ParsedStream stream = Parse(ReadFile(files.mp3), 16384);
    Pcm reference = ReferenceDecode(folder, files.clean);
    ASSERT_GT(reference.samples.size(), 1000u);

    fs::path wav = folder / "played.wav";
    RecordedOutput recording(wav);
    Pcm played = PlayIntoWav(wav, stream);
    EXPECT_EQ(played.rate, info.rate);
    EXPECT_EQ(played.channels, info.channels);
    ASSERT_EQ(played.samples.size() + DroppedLeadingSamples, reference.samples.size());
    EXPECT_TRUE(std::equal(played.samples.begin(), played.samples.end(),
        reference.samples.begin() + DroppedLeadingSamples));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeFixture,
    testing::Values(Fixture::Cbr128Stereo, Fixture::VbrXing, Fixture::Mono22k, Fixture::Mpeg25At8k,
        Fixture::Id3Picture, Fixture::JunkBetweenFrames),
    [](const testing::TestParamInfo<Fixture>& p) { return std::string(InfoOf(p.param).name); });

// The queue's volume and the process's output volume both scale the samples. The cases play one
// after another into the same recording.
TEST(AudioQueueVolume, QueueAndOutputVolumeScaleTheSamples)
{
    fixtures::TemporaryFolder folder;
    FixtureFiles files = MakeFixture(folder, Fixture::Cbr128Stereo, 1.0);
    ParsedStream stream = Parse(ReadFile(files.mp3), 16384);
    Pcm reference = ReferenceDecode(folder, files.clean);
    fs::path wav = folder / "played.wav";
    RecordedOutput recording(wav);
    struct Case {
        float queueVolume;
        float outputVolume;
    } cases[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f, 1.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } };
    std::size_t recorded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "queue " << c.queueVolume << ", output " << c.outputVolume);
        platform::OutputVolume::Set(c.outputVolume);
        Pcm all = PlayIntoWav(wav, stream, c.queueVolume);
        ASSERT_EQ(all.samples.size(), recorded + reference.samples.size());
        float gain = c.queueVolume * c.outputVolume;
        int off = 0;
        bool anySound = false;
        for (std::size_t i = 0; i < reference.samples.size(); ++i) {
            int got = all.samples[recorded + i];
            anySound = anySound || got != 0;
            if (std::abs(got - int(std::lrint(reference.samples[i] * gain))) > 1)
                ++off;
        }
        EXPECT_EQ(off, 0);
        EXPECT_EQ(anySound, gain > 0);
        recorded = all.samples.size();
    }
}

// A stream may drop to a much lower rate part-way (here from 44.1 kHz stereo to 8 kHz mono). Each
// low-rate frame is resampled to several times a stream frame's length, and all of it is played.
TEST(AudioQueueDecode, AStreamThatDropsItsRatePlaysAllOfBothParts)
{
    fixtures::TemporaryFolder folder;
    FixtureFiles high = MakeFixture(folder, Fixture::Cbr128Stereo, 1.0);
    FixtureFiles low = MakeFixture(folder, Fixture::Mpeg25At8k, 2.0);
    ParsedStream stream = Parse(ReadFile(high.mp3), 16384);
    ParsedStream tail = Parse(ReadFile(low.mp3), 16384);
    ASSERT_FALSE(tail.packets.empty());
    stream.packets.insert(stream.packets.end(), tail.packets.begin(), tail.packets.end());
    double highFrames = double(ReferenceDecode(folder, high.clean).samples.size()) / 2;
    double lowFrames = double(ReferenceDecode(folder, low.clean).samples.size());

    fs::path wav = folder / "played.wav";
    RecordedOutput recording(wav);
    Pcm played = PlayIntoWav(wav, stream);
    ASSERT_EQ(played.rate, 44100);
    ASSERT_EQ(played.channels, 2);
    double expected = highFrames + lowFrames * 44100 / 8000;
    EXPECT_NEAR(double(played.samples.size()) / 2, expected, expected * 0.01);
}

// The session's set-up readies the output ahead of the first queue; the output still plays into
// the sink CALYXO_AUDIO names, in the first queue's format (here 22.05 kHz mono).
TEST(AudioQueueDecode, AnOutputReadiedByTheSessionPlaysIntoTheChosenSinkInTheStreamsFormat)
{
    fixtures::TemporaryFolder folder;
    ParsedStream stream = Parse(ReadFile(MakeFixture(folder, Fixture::Mono22k, 1.0).mp3), 16384);
    fs::path wav = folder / "played.wav";
    RecordedOutput recording(wav);
    ASSERT_EQ(platform::AudioSessionInitialize(nullptr, nullptr), 0);
    Pcm played = PlayIntoWav(wav, stream);
    EXPECT_EQ(played.rate, 22050);
    EXPECT_EQ(played.channels, 1);
    EXPECT_GT(played.samples.size(), 10000u);
}
