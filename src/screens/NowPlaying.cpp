/*
 * Formats playback times as minutes and seconds, and a track's bit rate and genre, into display
 * text; each time text splits its seconds through SplitTime.
 */
#include "screens/NowPlaying.h"

#include "platform/foundation/Text.h"

TimeComponents SplitTime(std::int64_t seconds)
{
    if (seconds < 0)
        return {};
    // Minutes are taken within the hour: 3725 seconds gives 62 % 60 = 2 minutes and 5 seconds, the
    // hour dropped; negative input gives default components.
    return { (seconds / 60) % 60, seconds % 60 };
}

std::string ElapsedTotalText(std::int64_t elapsedSeconds, std::int64_t totalSeconds)
{
    const TimeComponents elapsed = SplitTime(elapsedSeconds);
    const TimeComponents total = SplitTime(totalSeconds);
    return platform::FormatText(
        ElapsedTotalFormat, elapsed.minutes, elapsed.seconds, total.minutes, total.seconds);
}

std::string MinutesSecondsText(std::int64_t seconds)
{
    const TimeComponents time = SplitTime(seconds);
    return platform::FormatText(MinutesSecondsFormat, time.minutes, time.seconds);
}

std::string RemainingText(std::int64_t seconds)
{
    const TimeComponents time = SplitTime(seconds);
    return platform::FormatText(RemainingFormat, time.minutes, time.seconds);
}

std::int64_t ShownBitRate(std::int32_t bitRate)
{
    if (bitRate <= MaxKilobitRate)
        return bitRate;
    // Rates above MaxKilobitRate count as bits per second, rounded to the nearest kilobit: (128000
    // + 500) / 1000 = 128; widening first keeps the + 500 from overflowing.
    return (std::int64_t { bitRate } + 500) / 1000;
}

std::string TrackInfoText(std::int32_t bitRate, std::string_view genre)
{
    std::string text;
    if (bitRate > 0)
        text += std::string(BitratePrefix) + std::to_string(ShownBitRate(bitRate))
            + std::string(BitrateSuffix);
    if (!genre.empty())
        text += std::string(GenrePrefix) + std::string(genre);
    return platform::Trim(text);
}
