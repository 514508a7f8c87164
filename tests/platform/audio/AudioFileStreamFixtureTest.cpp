/*
 * Checks the MP3 stream parser against generated fixture files, once for each fixture kind. The
 * packet count must equal the frames mpg123 finds in the clean copy, less one when the fixture has
 * an info frame. The parsed format and the order of property events are checked too. Feeding the
 * bytes in 1- and 7-byte chunks must give the same packets as 16384-byte chunks.
 */
#include "AudioTestSupport.h"

#include <mpg123.h>

using namespace audiotest;

namespace {

// How many frames the decoder library finds in the file, its info frame counted as one.
long LibraryFrameCount(const fs::path& mp3)
{
    // mpg123_scan reads the whole file, so the frame length is exact. A file that fails to open or
    // scan gives -1, which no packet count can equal.
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
    long frames = -1;
    if (mpg123_open(handle, mp3.c_str()) == MPG123_OK && mpg123_scan(handle) == MPG123_OK)
        frames = long(mpg123_framelength(handle));
    mpg123_close(handle);
    mpg123_delete(handle);
    return frames;
}

class LameFixture : public testing::TestWithParam<Fixture> { };

} // namespace

TEST_P(LameFixture, PacketsAreTheFramesTheDecoderFindsLessTheInfoFrame)
{
    fixtures::TemporaryFolder folder;
    const FixtureInfo& info = InfoOf(GetParam());
    FixtureFiles files = MakeFixture(folder, GetParam());
    ParsedStream parsed = Parse(ReadFile(files.mp3), 16384);

    EXPECT_FALSE(parsed.badDescription);
    EXPECT_EQ(
        long(parsed.packets.size()), LibraryFrameCount(files.clean) - (info.hasInfoFrame ? 1 : 0));
    EXPECT_EQ(parsed.format.sampleRate, info.rate);
    EXPECT_EQ(parsed.format.channelsPerFrame, std::uint32_t(info.channels));
    EXPECT_EQ(parsed.format.framesPerPacket, info.framesPerPacket);
    EXPECT_EQ(parsed.format.formatId, platform::AudioFormatMPEGLayer3);
    ASSERT_EQ(parsed.properties.size(), 2u);
    EXPECT_EQ(parsed.properties[0], platform::AudioFileStreamPropertyDataFormat);
    EXPECT_EQ(parsed.properties[1], platform::AudioFileStreamPropertyReadyToProducePackets);
    // The data format must come first and the ready event second, with no packets before ready.
    EXPECT_EQ(parsed.packetsBeforeReady, 0u);
}

TEST_P(LameFixture, ChunkSizeDoesNotChangeThePackets)
{
    fixtures::TemporaryFolder folder;
    Bytes bytes = ReadFile(MakeFixture(folder, GetParam(), 1.0).mp3);
    ParsedStream whole = Parse(bytes, 16384);
    ASSERT_GT(whole.packets.size(), 10u);
    // Tiny chunks split headers and frames at many points; the more than 10 packets required above
    // give the comparison enough to check.
    for (std::size_t chunk : { 1, 7 }) {
        ParsedStream parsed = Parse(bytes, chunk);
        EXPECT_EQ(parsed.packets, whole.packets) << "chunks of " << chunk;
    }
}

// Each fixture kind runs both tests, and each instance is named after its fixture.
INSTANTIATE_TEST_SUITE_P(Fixtures, LameFixture,
    testing::Values(Fixture::Cbr128Stereo, Fixture::VbrXing, Fixture::Mono22k, Fixture::Mpeg25At8k,
        Fixture::Id3Picture, Fixture::JunkBetweenFrames),
    [](const testing::TestParamInfo<Fixture>& p) { return std::string(InfoOf(p.param).name); });
