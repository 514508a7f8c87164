// The stream worker's rules that need no player or server: where feeding a cached file begins,
// which answers a download may use, and the percentage of its label.

#include "playback/StreamWorkerRules.h"
#include "core/ByteSize.h"
#include "platform/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The offset of the first chunk the rule feeds, for a file read in whole chunks.
std::int64_t FirstFedOffset(std::int64_t startByte, std::int64_t size)
{
    for (std::int64_t offset = 0; offset < size; offset += StreamChunkBytes)
        if (FeedsCachedChunk(startByte, std::min(offset + StreamChunkBytes, size)))
            return offset;
    return size;
}

} // namespace

struct StartCase {
    const char* name;
    float progress;
    std::int64_t size;
    std::int64_t startByte;
    std::int64_t firstFed;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class CachedStart : public testing::TestWithParam<StartCase> { };

// Feeding begins with the first chunk that ends no more than one chunk before the start byte.
TEST_P(CachedStart, BeginsWithTheChunkThatEndsAtMostOneChunkBeforeTheStartByte)
{
    const StartCase& c = GetParam();
    EXPECT_EQ(CacheStartByte(c.progress, c.size), c.startByte);
    EXPECT_EQ(FirstFedOffset(c.startByte, c.size), c.firstFed);
}

INSTANTIATE_TEST_SUITE_P(Rule, CachedStart,
    testing::Values(StartCase { "FromTheBeginning", 0.0f, 100'000, 0, 0 },
        StartCase { "WithinTheSecondChunk", 0.25f, 100'000, 25'000, 0 },
        // 61,440 lies in the fourth chunk; the second chunk ends 28,672 before it.
        StartCase { "HalfOfSevenAndAHalfChunks", 0.5f, 122'880, 61'440, 32'768 },
        StartCase { "ExactlyTwoChunksIn", 0.5f, 65'536, 32'768, 0 },
        StartCase { "JustPastTwoChunks", 0.5f, 65'538, 32'769, 16'384 },
        // A track of several gigabytes: the start byte must not wrap in 32 bits.
        StartCase { "LargerThan32Bits", 0.75f, 6'000'000'000, 4'500'000'000,
            4'500'000'000 - 4'500'000'000 % StreamChunkBytes - StreamChunkBytes },
        StartCase { "AboveOneIsTheEnd", 1.5f, 100'000, 100'000, 81'920 },
        StartCase { "BelowZeroIsTheBeginning", -0.5f, 100'000, 0, 0 },
        StartCase {
            "NotANumberIsTheBeginning", std::numeric_limits<float>::quiet_NaN(), 100'000, 0, 0 },
        StartCase { "EmptyFile", 0.5f, 0, 0, 0 }),
    [](const testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

struct PlanCase {
    const char* name;
    int status;
    std::int64_t firstByteOffset;
    std::int64_t received;
    bool usable;
    std::int64_t skip;
    std::int64_t rangeStart;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class StreamBody : public testing::TestWithParam<PlanCase> { };

// A resumed download takes only bytes it does not have yet, each once.
TEST_P(StreamBody, IsUsedOnlyWhereItContinuesWhatWasReceived)
{
    const PlanCase& c = GetParam();
    StreamBodyPlan plan = PlanStreamBody(c.status, c.firstByteOffset, c.received);
    EXPECT_EQ(plan.usable, c.usable);
    if (!c.usable)
        return;
    EXPECT_EQ(plan.skip, c.skip);
    EXPECT_EQ(plan.rangeStart, c.rangeStart);
}

INSTANTIATE_TEST_SUITE_P(Answers, StreamBody,
    testing::Values(PlanCase { "FirstAttemptWhole", 200, 0, 0, true, 0, 0 },
        PlanCase { "FirstAttemptRange", 206, 0, 0, true, 0, 0 },
        PlanCase { "ResumedRangeAtTheReceivedCount", 206, 5000, 5000, true, 0, 5000 },
        PlanCase { "ResumedRangeBeforeTheReceivedCount", 206, 4000, 5000, false, 0, 0 },
        PlanCase { "ResumedRangeAfterTheReceivedCount", 206, 6000, 5000, false, 0, 0 },
        PlanCase { "ResumeAnsweredWhole", 200, 0, 5000, true, 5000, 0 },
        PlanCase { "ServerError", 500, 0, 0, false, 0, 0 },
        PlanCase { "NotFound", 404, 0, 5000, false, 0, 0 },
        PlanCase { "RangeNotSatisfiable", 416, 0, 5000, false, 0, 0 },
        PlanCase { "BadRequest", 400, 0, 0, false, 0, 0 }),
    [](const testing::TestParamInfo<PlanCase>& p) { return std::string(p.param.name); });

TEST(StreamWorkerRules, TheTrackLengthComesFromTheRangeTotalOrTheBodysOffsetAndLength)
{
    EXPECT_EQ(KnownTrackLength(9000, 4000, 5000), 9000);
    EXPECT_EQ(KnownTrackLength(std::nullopt, 4000, 5000), 9000);
    EXPECT_EQ(KnownTrackLength(std::nullopt, 4000, 0), 4000);
    EXPECT_EQ(KnownTrackLength(std::nullopt, std::nullopt, 5000), std::nullopt);
}

// After a resume the percentage counts the whole track, not what this answer announced.
TEST(StreamWorkerRules, ThePercentageCountsTheWholeTrackAndStaysWithinAHundred)
{
    EXPECT_EQ(DownloadPercent(0, 0, 1000), 0);
    EXPECT_EQ(DownloadPercent(999, 0, 1000), 99);
    EXPECT_EQ(DownloadPercent(1000, 0, 1000), 100);
    // 800 of 1000 received, the resumed answer announced the last 400.
    EXPECT_EQ(DownloadPercent(800, 600, 400), 80);
    EXPECT_EQ(DownloadPercent(1200, 600, 400), 100);
    EXPECT_EQ(DownloadPercent(std::numeric_limits<std::int64_t>::max(), 0, 1), 100);
    EXPECT_EQ(DownloadPercent(10, 0, 0), 100);
    EXPECT_EQ(DownloadPercent(0, 0, 0), 0);
    // Whole percentages stay whole: 29 of 100 is 29, not 28.
    for (std::int64_t whole : { 100, 700, 3'000'000, 123'456'700 })
        for (std::int64_t percent = 0; percent <= 100; ++percent)
            ASSERT_EQ(DownloadPercent(whole / 100 * percent, 0, whole), percent) << whole;
}

TEST(StreamWorkerRules, LabelsShowTheSizeThenThePercentageOrTheCachedMark)
{
    EXPECT_EQ(DownloadStatusText(2'500'000, std::nullopt), FormatByteSize(2'500'000));
    EXPECT_EQ(DownloadStatusText(2'500'000, 42),
        FormatByteSize(2'500'000) + std::string(ProgressOpen) + "42" + std::string(ProgressClose));
    EXPECT_EQ(
        CachedStatusText(2'500'000), FormatByteSize(2'500'000) + std::string(CachedSizeSuffix));
}

TEST(StreamWorkerRules, TextXmlAndHtmlBodiesAreNoTrack)
{
    for (const char* type :
        { "text/xml", "text/plain; charset=utf-8", "TEXT/HTML", "application/xml",
            "application/xhtml+xml", "application/atom+xml ; q=1", " text/xml" })
        EXPECT_TRUE(IsTextContentType(type)) << type;
    for (const char* type :
        { "audio/mpeg", "application/octet-stream", "", "audio/x-mpegurl", "application/xmlish" })
        EXPECT_FALSE(IsTextContentType(type)) << type;
}

// A body counts as an MP3 file only when every byte is a frame or a tag, however it is cut into
// chunks; junk between frames or a last frame cut short is not one.
TEST(Mp3BodyCheck, AcceptsFramesAndTagsOnly)
{
    fixtures::TemporaryFolder folder;
    auto bytesOf = [&](audiotest::Fixture fixture) {
        return audiotest::ReadFile(audiotest::MakeFixture(folder, fixture, 2.0).mp3);
    };
    audiotest::Bytes plain = bytesOf(audiotest::Fixture::Cbr128Stereo);
    audiotest::Bytes cut(plain.begin(), plain.end() - 100);
    struct Case {
        const char* name;
        audiotest::Bytes body;
        bool accepted;
    };
    const Case cases[] = {
        { "constant bit rate", plain, true },
        { "variable bit rate with an info frame", bytesOf(audiotest::Fixture::VbrXing), true },
        { "tags with a picture", bytesOf(audiotest::Fixture::Id3Picture), true },
        { "junk between frames", bytesOf(audiotest::Fixture::JunkBetweenFrames), false },
        { "last frame cut short", cut, false },
        { "nothing", {}, false },
    };
    for (const auto& c : cases)
        for (std::size_t chunk : { std::size_t(1000), std::size_t(StreamChunkBytes) }) {
            SCOPED_TRACE(std::string(c.name) + " in chunks of " + std::to_string(chunk));
            Mp3BodyCheck check;
            for (std::size_t at = 0; at < c.body.size(); at += chunk)
                check.Add(c.body.data() + at, std::min(chunk, c.body.size() - at));
            EXPECT_EQ(check.OnlyFramesAndTags(), c.accepted);
        }
}
