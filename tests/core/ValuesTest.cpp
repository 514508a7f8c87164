/*
 * Table-driven checks of the core value helpers: byte counts formatted as megabytes or gigabytes,
 * passwords turned into hex and an "enc:" field, setting floats turned into clamped integers,
 * server addresses trimmed, a server profile looked up by its slot, the ticker's sleep after a
 * step, and which names may name a file in a folder. Each test feeds fixed inputs to one free
 * function and compares exact outputs. A failed case prints its input, so a change in rounding,
 * clamping or fallback points at the case it broke. The tests share no state, so they may run in
 * any order.
 */
#include "core/AppSettings.h"
#include "core/ByteSize.h"
#include "core/FileNames.h"
#include "core/PasswordEncoding.h"
#include "core/ProgressTicker.h"
#include "core/SettingsConversions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

using namespace std::chrono_literals;

namespace {

// Gigabytes start only strictly above one billion bytes, so 1'000'000'000 still reads 1000.0 MB.
// Halves round to even: 1'250'000'000 is 1.25 GB and gives 1.2, 1'750'000'000 gives 1.8, 50'000 is
// 0.05 MB and gives 0.0, and 150'000 gives 0.2. A single negative byte gives 0.0 MB with no sign,
// while -5'000'000 keeps its minus, and the int64 maximum still formats without overflow.
TEST(FormatByteSize, OneDecimalHalvesToEvenAndGigabytesOnlyAboveOneBillion)
{
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        { 1'000'000'000, "1000.0 MB" },
        { 1'000'000'001, "1.0 GB" },
        { 1'250'000'000, "1.2 GB" },
        { 1'750'000'000, "1.8 GB" },
        { 0, "0.0 MB" },
        { -5'000'000, "-5.0 MB" },
        { 2'430'000, "2.4 MB" },
        { 50'000, "0.0 MB" },
        { 150'000, "0.2 MB" },
        { -1, "0.0 MB" },
        { std::numeric_limits<std::int64_t>::max(), "9223372036.9 GB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

// Each UTF-8 byte becomes two lower-case hex digits, so the two-byte character gives four digits
// and the four-byte one gives eight. The empty password gives the empty string.
TEST(EncodePassword, TwoLowerCaseHexDigitsPerUtf8Byte)
{
    struct Case {
        std::string password;
        std::string encoded;
    };
    const Case cases[] = {
        { "", "" }, { "sesame", "736573616d65" }, { "A~ z", "417e207a" },
        { "\xc3\xa4", "c3a4" }, // ä
        { "\xf0\x9f\x8e\xb5", "f09f8eb5" }, // a note outside the Basic Multilingual Plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodePassword(c.password), c.encoded) << c.password;

    // The field form only puts "enc:" before the hex, so even an empty password gives a non-empty
    // field.
    EXPECT_EQ(EncodedPasswordField(""), "enc:");
    EXPECT_EQ(EncodedPasswordField("sesame"), "enc:736573616d65");
}

// Fractions are cut toward zero (99.9 gives 99, -0.5 gives 0) and NaN gives 0. Values past either
// end of the int32 range clamp to that end instead of overflowing the conversion.
TEST(SettingsConversions, QueueLengthTruncatesAndClamps)
{
    EXPECT_EQ(QueueLengthFromSetting(99.9f), 99);
    EXPECT_EQ(QueueLengthFromSetting(100.0f), 100);
    EXPECT_EQ(QueueLengthFromSetting(-0.5f), 0);
    EXPECT_EQ(QueueLengthFromSetting(std::nanf("")), 0);
    EXPECT_EQ(QueueLengthFromSetting(1e30f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(QueueLengthFromSetting(-1e30f), std::numeric_limits<std::int32_t>::min());
}

// The limit is cut toward zero and clamped to plus or minus MaxCacheLimitGb, and an infinite value
// counts as the top end.
TEST(SettingsConversions, CacheLimitTruncatesAndItsByteCountNeverOverflows)
{
    EXPECT_EQ(CacheLimitGbFromSetting(1.9f), 1);
    EXPECT_EQ(CacheLimitGbFromSetting(0.5f), 0);
    EXPECT_EQ(CacheLimitGbFromSetting(std::nanf("")), 0);
    EXPECT_EQ(CacheLimitGbFromSetting(1e30f), MaxCacheLimitGb);
    EXPECT_EQ(CacheLimitGbFromSetting(-1e30f), -MaxCacheLimitGb);
    EXPECT_EQ(CacheLimitGbFromSetting(std::numeric_limits<float>::infinity()), MaxCacheLimitGb);
    // Under the sanitizer an overflowing multiplication would end the test.
    std::int64_t bytes = CacheLimitGbFromSetting(1e30f) * CacheLimitUnitBytes;
    // The product at the top clamp exceeds 9e18, close to the int64 maximum of about 9.22e18, so
    // the clamp leaves the limit almost the whole positive range without overflowing.
    EXPECT_GT(bytes, 9'000'000'000'000'000'000);
    EXPECT_GT(CacheLimitGbFromSetting(-1e30f) * CacheLimitUnitBytes,
        std::numeric_limits<std::int64_t>::min());
}

// Only a trailing slash is removed, so an address without one and the empty string come back
// unchanged.
TEST(SettingsConversions, AddressLosesOneTrailingSlash)
{
    EXPECT_EQ(AddressWithoutTrailingSlash("http://127.0.0.1:4747/"), "http://127.0.0.1:4747");
    EXPECT_EQ(AddressWithoutTrailingSlash("http://127.0.0.1:4747"), "http://127.0.0.1:4747");
    EXPECT_EQ(AddressWithoutTrailingSlash("https://host/music/"), "https://host/music");
    EXPECT_EQ(AddressWithoutTrailingSlash(""), "");
}

TEST(SelectedProfile, SlotOutsideTheFiveGivesTheDefaultProfile)
{
    AppSettings settings;
    settings.server1 = { "Home", "http://home.example:4040", "anna", "secret" };
    settings.server3 = { "Work", "https://work.example", "bo", "other" };

    // Any value cast outside the enum's members, above or below them, gets the default profile: no
    // name, the local address, user name "demo" and no password.
    settings.selectedServer = static_cast<ServerSlot>(7);
    ServerProfile fallback = SelectedProfile(settings);
    EXPECT_EQ(fallback.name, "");
    EXPECT_EQ(fallback.address, "http://127.0.0.1:4747");
    EXPECT_EQ(fallback.userName, "demo");
    EXPECT_EQ(fallback.password, "");

    settings.selectedServer = static_cast<ServerSlot>(-1);
    EXPECT_EQ(SelectedProfile(settings).address, "http://127.0.0.1:4747");

    settings.selectedServer = ServerSlot::Server1;
    EXPECT_EQ(SelectedProfile(settings).address, "http://home.example:4040");
    settings.selectedServer = ServerSlot::Server3;
    EXPECT_EQ(SelectedProfile(settings).userName, "bo");
    // Server5 was left unset here, and its profile's address is the same local one as the
    // fallback.
    settings.selectedServer = ServerSlot::Server5;
    EXPECT_EQ(SelectedProfile(settings).address, "http://127.0.0.1:4747");
}

// The sleep is 1000 minus the step's milliseconds within its current second, with those
// milliseconds capped at 990. So 1300 ms and 2300 ms both leave 700, 995 ms is capped to 990 and
// leaves 10, whole seconds (0 or 1000 ms) leave 1000, and 999999 µs counts as 999 ms, which is
// capped and leaves 10.
TEST(NextTickerSleepMs, SubtractsTheStepsMillisecondsCappedAt990)
{
    struct Case {
        std::chrono::nanoseconds step;
        int sleepMs;
    };
    const Case cases[] = {
        { 1300ms, 700 },
        { 995ms, 10 },
        { 2300ms, 700 },
        { 0ms, 1000 },
        { 990ms, 10 },
        { 989ms, 11 },
        { 1000ms, 1000 },
        { 999999us, 10 },
        { 1ms, 999 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextTickerSleepMs(c.step), c.sleepMs) << c.step.count() << " ns";
}

// A name is accepted only when it is non-empty, is neither "." nor "..", and holds no '/', '\\' or
// NUL. A name that merely starts with "..", such as "..a", is accepted.
TEST(FileNames, OnlyPlainNamesNameAFile)
{
    struct Case {
        std::string name;
        bool isFileName;
    };
    const Case cases[] = {
        { "a", true },
        { "s1-2430000.mp3", true },
        { "..a", true },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "/abs", false },
        { "a\\b", false },
        { std::string("a\0b", 3), false },
        { "", false },
        { "../x", false },
    };
    // FileInFolder gives a path exactly when IsFileName accepts the name, and that path is the
    // folder joined with the name.
    for (const Case& c : cases) {
        EXPECT_EQ(IsFileName(c.name), c.isFileName) << c.name;
        auto path = FileInFolder("/docs/favorites", c.name);
        EXPECT_EQ(path.has_value(), c.isFileName) << c.name;
        if (path) {
            EXPECT_EQ(*path, std::filesystem::path("/docs/favorites") / c.name);
        }
    }
}

} // namespace
