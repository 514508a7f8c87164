/*
 * Checks Date's calendar conversion. UTC fields round-trip through Date and give exact Unix
 * milliseconds, including before the epoch and past 32-bit seconds. Out-of-range fields throw
 * platform::Failure from both the UTC and the local conversion. Local conversion and the short and
 * medium texts follow the TZ that the LocalZone fixture sets.
 */
#include "platform/foundation/Date.h"
#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using platform::CalendarTime;
using platform::Date;

namespace {

// Central European rules written out, so the test needs no time-zone database: UTC+1, and
// UTC+2 from the last Sunday of March to the last Sunday of October.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets TZ for the whole process, and tzset makes the C library read it again. It is never
        // put back after the test, so later tests in the same process also see this zone.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
};

} // namespace

TEST(Date, UtcCalendarRoundTrip)
{
    const CalendarTime times[] = {
        { 1970, 1, 1, 0, 0, 0, 0 }, { 2024, 2, 29, 23, 59, 59, 999 },
        { 1969, 12, 31, 23, 59, 59, 500 }, // before the epoch
        { 2038, 1, 19, 3, 14, 8, 1 }, // past 32-bit seconds
    };
    for (const CalendarTime& time : times)
        EXPECT_EQ(Date::FromUtc(time).ToUtc(), time) << time.year;

    // One day plus one second plus 5 ms: 86,400,000 + 1,000 + 5 = 86,401,005.
    EXPECT_EQ(Date::FromUtc({ 1970, 1, 2, 0, 0, 1, 5 }).UnixMilliseconds(), 86'401'005);
    // Half a second before the epoch stays a negative count and is not rounded to a whole second.
    EXPECT_EQ(Date::FromUtc({ 1969, 12, 31, 23, 59, 59, 500 }).UnixMilliseconds(), -500);
}

TEST(Date, InvalidCalendarFieldsFail)
{
    // Fields left out are zero, so each case has one bad field: 2023 is not a leap year, April has
    // 30 days, and the month, hour, minute and millisecond are each just outside their range.
    const CalendarTime invalid[] = {
        { 2023, 2, 29 },
        { 2024, 13, 1 },
        { 2024, 0, 1 },
        { 2024, 4, 31 },
        { 2024, 1, 1, 24 },
        { 2024, 1, 1, 0, 60 },
        { 2024, 1, 1, 0, 0, 0, 1000 },
    };
    for (const CalendarTime& time : invalid) {
        EXPECT_THROW(Date::FromUtc(time), platform::Failure) << time.month << "/" << time.day;
        EXPECT_THROW(Date::FromLocal(time), platform::Failure) << time.month << "/" << time.day;
    }
}

TEST_F(LocalZone, LocalConversionFollowsTheZone)
{
    Date winter = Date::FromUtc({ 2024, 3, 7, 13, 5, 9, 250 });
    // March 7 is before the last Sunday of March, so UTC+1 applies and 13:05 becomes 14:05.
    EXPECT_EQ(winter.ToLocal(), (CalendarTime { 2024, 3, 7, 14, 5, 9, 250 }));
    Date summer = Date::FromUtc({ 2024, 7, 1, 12, 0, 0, 0 });
    // July falls in summer time, so UTC+2 turns 12:00 into 14:00.
    EXPECT_EQ(summer.ToLocal(), (CalendarTime { 2024, 7, 1, 14, 0, 0, 0 }));

    // Going from local time back to UTC must give the same instant, with the milliseconds kept.
    EXPECT_EQ(Date::FromLocal(winter.ToLocal()), winter);
    EXPECT_EQ(Date::FromLocal(summer.ToLocal()), summer);
}

TEST_F(LocalZone, DateAndTimeTextsAreLocal)
{
    // 23:30 UTC is already the next day locally.
    Date late = Date::FromUtc({ 2024, 3, 7, 23, 30, 0, 0 });
    EXPECT_EQ(platform::ShortDateText(late), "2024-03-08");
    EXPECT_EQ(platform::MediumDateText(late), "8 Mar 2024");
    EXPECT_EQ(platform::ShortTimeText(late), "00:30");

    // December is winter time, so 15:07 UTC shows as 16:07.
    Date afternoon = Date::FromUtc({ 2009, 12, 24, 15, 7, 0, 0 });
    EXPECT_EQ(platform::ShortDateText(afternoon), "2009-12-24");
    EXPECT_EQ(platform::MediumDateText(afternoon), "24 Dec 2009");
    EXPECT_EQ(platform::ShortTimeText(afternoon), "16:07");
}
