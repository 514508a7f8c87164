// The time texts and the line of track facts of the now-playing screens.

#include "screens/NowPlaying.h"

#include <gtest/gtest.h>

namespace {

TEST(NowPlayingTextTest, TimesShowMinutesAndSecondsOnlyWithTwoDigitsEach)
{
    struct Case {
        std::int64_t seconds;
        const char* minutesSeconds;
    } cases[] = {
        { 0, "00:00" },
        { 9, "00:09" },
        { 60, "01:00" },
        { 754, "12:34" },
        { 3599, "59:59" },
        { 3600, "00:00" }, // hours are not shown
        { 3725, "02:05" },
        { -1, "00:00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MinutesSecondsText(c.seconds), c.minutesSeconds);
        EXPECT_EQ(RemainingText(c.seconds), std::string("-") + c.minutesSeconds);
    }
    EXPECT_EQ(ElapsedTotalText(65, 3725), "01:05 / 02:05");
}

TEST(NowPlayingTextTest, TrackFactsNameOnlyWhatTheEntryHas)
{
    const std::string prefix(BitratePrefix);
    const std::string suffix(BitrateSuffix);
    struct Case {
        std::int32_t bitRate;
        const char* genre;
        std::string expected;
    } cases[] = {
        { 0, "", "" },
        { -5, "", "" },
        { 192, "", prefix + "192" + suffix },
        // The genre's lead-in loses its leading white space when it comes first.
        { 0, "Jazz", "Genre Jazz" },
        { 128, "Jazz", prefix + "128" + suffix + std::string(GenrePrefix) + "Jazz" },
        { 128000, "", prefix + "128" + suffix },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TrackInfoText(c.bitRate, c.genre), c.expected);
    }
}

// Kilobits per second stay as they are up to 10,000; above, the value is bits per second.
TEST(NowPlayingTextTest, BitRatesAboveTenThousandAreBitsPerSecondShownInKilobits)
{
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        { 0, 0 },
        { 320, 320 },
        { 10000, 10000 },
        { 10001, 10 },
        { 128000, 128 },
        { 127499, 127 },
        { 127500, 128 },
        { 2147483647, 2147484 },
    };
    for (const auto& [received, shown] : cases)
        EXPECT_EQ(ShownBitRate(received), shown) << received;
}

} // namespace
