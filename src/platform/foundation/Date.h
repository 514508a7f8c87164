#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace platform {

// A calendar date and time of day, in UTC or in the process's local time zone (TZ).
struct CalendarTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1; // 1-31
    int hour = 0; // 0-23
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// An instant in time with millisecond resolution, independent of any time zone. The default is
// 1970-01-01 00:00:00 UTC. This is wall-clock time for showing and storing dates; waiting goes
// through Clock. All members are safe from any thread.
class Date {
public:
    using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

    Date() = default;
    explicit Date(TimePoint instant)
        : instant(instant)
    {
    }

    // The current wall-clock instant (never scaled by CALYXO_TIME_SCALE).
    static Date Now();
    static Date FromUnixMilliseconds(std::int64_t milliseconds);

    // The instant a calendar time names in UTC, or in local time. Fields outside their ranges
    // (month 13, 30 February, hour 24, ...) are an argument-out-of-range failure. A local time
    // that a clock change skips or repeats resolves as the C library's mktime does.
    static Date FromUtc(const CalendarTime& time);
    static Date FromLocal(const CalendarTime& time);

    CalendarTime ToUtc() const;
    CalendarTime ToLocal() const;

    TimePoint Instant() const { return instant; }
    std::int64_t UnixMilliseconds() const { return instant.time_since_epoch().count(); }

    friend auto operator<=>(const Date&, const Date&) = default;

private:
    TimePoint instant {};
};

// Texts of an instant in local time, in fixed formats of our own (the same for every locale):
// short date "2024-03-07", medium date "7 Mar 2024" (English month abbreviations), short time
// "14:05" (24-hour clock).
std::string ShortDateText(Date date);
std::string MediumDateText(Date date);
std::string ShortTimeText(Date date);

} // namespace platform
