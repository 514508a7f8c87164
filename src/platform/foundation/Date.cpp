/*
 * Converts between millisecond instants and calendar fields. UTC goes through the std::chrono
 * calendar types, and local time goes through mktime and localtime_r, which follow the process TZ.
 * The text functions format local fields with snprintf in fixed layouts, independent of locale.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/Failure.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

    using namespace std::chrono;

    void CheckFields(const CalendarTime& time)
    {
        year_month_day date { year(time.year), month(static_cast<unsigned>(time.month)),
            day(static_cast<unsigned>(time.day)) };
        // ok() rejects days the month lacks, such as day 29 of month 2 in a year that is not a
        // leap year; the time fields are range-checked one by one.
        bool valid = time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31
            && date.ok() && time.hour >= 0 && time.hour <= 23 && time.minute >= 0
            && time.minute <= 59 && time.second >= 0 && time.second <= 59 && time.millisecond >= 0
            && time.millisecond <= 999;
        if (!valid)
            throw Failure(FailureKind::ArgumentOutOfRange, "not a valid calendar time");
    }

    CalendarTime FromTm(const std::tm& tm, int millisecond)
    {
        return { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            millisecond };
    }

    // Splits an instant into whole seconds (floored, so instants before 1970 work) and the
    // milliseconds past them.
    std::pair<std::time_t, int> SplitSeconds(Date::TimePoint instant)
    {
        // Flooring rather than truncating keeps the milliseconds non-negative: -1500 ms splits
        // into -2 s and 500 ms.
        auto seconds = floor<std::chrono::seconds>(instant);
        int millisecond = static_cast<int>((instant - seconds).count());
        return { static_cast<std::time_t>(seconds.time_since_epoch().count()), millisecond };
    }

    constexpr std::array<const char*, 12> MonthAbbreviations
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

} // namespace

Date Date::Now() { return Date(floor<milliseconds>(system_clock::now())); }

Date Date::FromUnixMilliseconds(std::int64_t milliseconds)
{
    return Date(TimePoint(std::chrono::milliseconds(milliseconds)));
}

Date Date::FromUtc(const CalendarTime& time)
{
    CheckFields(time);
    sys_days days = year_month_day { year(time.year), month(static_cast<unsigned>(time.month)),
        day(static_cast<unsigned>(time.day)) };
    // The days are converted to millisecond precision before the time-of-day fields are added.
    return Date(TimePoint(days) + hours(time.hour) + minutes(time.minute) + seconds(time.second)
        + milliseconds(time.millisecond));
}

Date Date::FromLocal(const CalendarTime& time)
{
    CheckFields(time);
    std::tm tm {};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_isdst = -1; // let the zone's rules decide
    // mktime works in whole seconds, so the milliseconds are added to its result afterwards.
    std::time_t seconds = std::mktime(&tm);
    return Date(TimePoint(std::chrono::seconds(seconds)) + milliseconds(time.millisecond));
}

CalendarTime Date::ToUtc() const
{
    // Flooring to days makes -1 ms the day before the epoch at 23:59:59.999, not a negative time
    // of day.
    auto days = floor<std::chrono::days>(instant);
    year_month_day date(days);
    // hh_mm_ss splits the remainder of the day into hours, minutes, seconds and milliseconds.
    hh_mm_ss<milliseconds> clock(instant - days);
    return { static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
        static_cast<int>(static_cast<unsigned>(date.day())),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()) };
}

CalendarTime Date::ToLocal() const
{
    auto [seconds, millisecond] = SplitSeconds(instant);
    std::tm tm {};
    // localtime_r writes into the caller's tm, so concurrent calls do not share a static result.
    localtime_r(&seconds, &tm);
    return FromTm(tm, millisecond);
}

std::string ShortDateText(Date date)
{
    CalendarTime local = date.ToLocal();
    char text[32];
    // Zero-padded fields keep a fixed width: year 5, month 3, day 7 gives "0005-03-07".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.year, local.month, local.day);
    return text;
}

std::string MediumDateText(Date date)
{
    CalendarTime local = date.ToLocal();
    char text[32];
    std::snprintf(
        text, sizeof text, "%d %s %d", local.day, MonthAbbreviations[local.month - 1], local.year);
    return text;
}

std::string ShortTimeText(Date date)
{
    CalendarTime local = date.ToLocal();
    char text[16];
    // Hours come from tm_hour (0-23), giving a 24-hour text such as "09:05".
    std::snprintf(text, sizeof text, "%02d:%02d", local.hour, local.minute);
    return text;
}

} // namespace platform
