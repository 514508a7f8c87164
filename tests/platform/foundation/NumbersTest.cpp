/*
 * Tests the number helpers: half-to-even rounding to 0–15 decimals, integer parsing with and
 * without surrounding white space, boolean words, truncation of doubles clamped to the integer
 * range, and shortest text for floats that reads back bit for bit. Each failure is checked by its
 * FailureKind.
 */
#include "platform/foundation/Numbers.h"
#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using platform::RoundHalfEven;

TEST(Numbers, RoundHalfEvenTable)
{
    struct Case {
        double value;
        int decimals;
        double rounded;
    };
    // Ties go to the even neighbour: 0.5 to 0, 2.5 to 2, 3.5 to 4, -2.5 to -2. Values off the tie,
    // such as 2.4999 and 2.5001, go to the nearer value. At more decimals, 1.25 and 0.125 go down
    // to an even 2, while 1.35 and 0.375 go up to an even 4 and 8. 1e20 is unchanged, and 5e-324
    // at 15 decimals is 0.
    const Case cases[] = {
        { 0.5, 0, 0.0 },
        { 1.5, 0, 2.0 },
        { 2.5, 0, 2.0 },
        { 3.5, 0, 4.0 },
        { -2.5, 0, -2.0 },
        { -3.5, 0, -4.0 },
        { 2.4999, 0, 2.0 },
        { 2.5001, 0, 3.0 },
        { 1.25, 1, 1.2 },
        { 1.35, 1, 1.4 },
        { 0.35, 1, 0.4 }, // a half as written, though the double lies just below it
        { 0.125, 2, 0.12 },
        { 0.375, 2, 0.38 },
        { 2.675, 2, 2.68 },
        { 9.95, 1, 10.0 }, // the carry runs into a new digit
        { 99.5, 0, 100.0 },
        { -9.95, 1, -10.0 },
        { 0.05, 1, 0.0 },
        { 100.111111111, 1, 100.1 },
        { -0.111111111, 1, -0.1 },
        { 123.456, 15, 123.456 },
        { 1e20, 2, 1e20 },
        { 5e-324, 15, 0.0 },
        { 0.1234567890123455, 15, 0.123456789012346 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;

    // NaN and infinity come back unchanged instead of throwing.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""), 1)));
    EXPECT_EQ(RoundHalfEven(INFINITY, 1), INFINITY);
    // Only 0 through 15 decimals are accepted; -1 and 16 must throw ArgumentOutOfRange.
    for (int decimals : { -1, 16 }) {
        try {
            RoundHalfEven(1.0, decimals);
            ADD_FAILURE() << decimals << " decimals were accepted";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.Kind(), platform::FailureKind::ArgumentOutOfRange);
        }
    }
}

TEST(Numbers, ParseIntegersWithSignsAndSpaces)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> int32;
        std::optional<std::int64_t> int64;
        std::optional<std::int32_t> strict;
    };
    const std::nullopt_t none = std::nullopt;
    // ParseInt32 and ParseInt64 allow white space around the number, while ParseAsciiInt32 allows
    // none. All three accept one leading sign and leading zeros. They reject empty text, a lone or
    // doubled sign, inner spaces, separators, trailing letters and fractions. 2147483648 is one
    // past the int32 maximum, so only the int64 parser takes it; 9223372036854775808 is one past
    // the int64 maximum and fails in all three.
    const Case cases[] = {
        { "42", 42, 42, 42 }, { "+42", 42, 42, 42 }, { "-42", -42, -42, -42 }, { "007", 7, 7, 7 },
        { "  -17\t", -17, -17, none },
        { "\xC2\xA0"
          "5",
            5, 5, none }, // no-break space is white space
        { "2147483647", 2147483647, 2147483647, 2147483647 },
        { "-2147483648", std::numeric_limits<std::int32_t>::min(), -2147483648LL,
            std::numeric_limits<std::int32_t>::min() },
        { "2147483648", none, 2147483648LL, none },
        { "9223372036854775807", none, std::numeric_limits<std::int64_t>::max(), none },
        { "9223372036854775808", none, none, none }, { "", none, none, none },
        { "  ", none, none, none }, { "+", none, none, none }, { "-", none, none, none },
        { "+-1", none, none, none }, { "--1", none, none, none }, { "- 1", none, none, none },
        { "1 2", none, none, none }, { "1,000", none, none, none }, { "12a", none, none, none },
        { "1.0", none, none, none },
        { "\xD9\xA3", none, none, none }, // an Arabic-Indic digit is no ASCII digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ParseInt32(c.text), c.int32) << '"' << c.text << '"';
        EXPECT_EQ(platform::ParseInt64(c.text), c.int64) << '"' << c.text << '"';
        EXPECT_EQ(platform::ParseAsciiInt32(c.text), c.strict) << '"' << c.text << '"';
    }
}

TEST(Numbers, ParseBooleanWords)
{
    // Case does not matter and surrounding white space is ignored, but only the whole words true
    // and false are accepted.
    EXPECT_EQ(platform::ParseBool("true"), true);
    EXPECT_EQ(platform::ParseBool(" FALSE\n"), false);
    EXPECT_EQ(platform::ParseBool("True"), true);
    for (const char* text : { "", "yes", "1", "t", "truex", "tr ue" })
        EXPECT_EQ(platform::ParseBool(text), std::nullopt) << text;
}

TEST(Numbers, TruncationClampsToTheIntegerRange)
{
    struct Case {
        double value;
        std::int32_t int32;
        std::int64_t int64;
    };
    constexpr auto max32 = std::numeric_limits<std::int32_t>::max();
    constexpr auto min32 = std::numeric_limits<std::int32_t>::min();
    constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    // Truncation goes toward zero. NaN becomes 0, and anything outside the range, infinities
    // included, becomes the nearest end. 3e9 is clamped to the int32 maximum but fits in int64.
    // 9223372036854775808.0 is 2^63, one past the int64 maximum, so it is clamped too.
    const Case cases[] = {
        { 2.9, 2, 2 },
        { -2.9, -2, -2 },
        { std::nan(""), 0, 0 },
        { 1e30, max32, max64 },
        { -1e30, min32, min64 },
        { INFINITY, max32, max64 },
        { -INFINITY, min32, min64 },
        { 2147483647.9, max32, 2147483647 },
        { -2147483648.9, min32, -2147483648LL },
        { 2147483648.0, max32, 2147483648LL },
        { 9223372036854775808.0, max32, max64 },
        { -9223372036854775808.0, min32, min64 },
        { 3e9, max32, 3'000'000'000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::TruncateToInt32(c.value), c.int32) << c.value;
        EXPECT_EQ(platform::TruncateToInt64(c.value), c.int64) << c.value;
    }
}

TEST(Numbers, ShortestFloatTextReadsBackTheSameValue)
{
    // Gives the shortest text that reads back as the same value: 0.1f prints as 0.1 rather than
    // its longer exact decimal, and 1e30f uses exponent form.
    EXPECT_EQ(platform::ShortestText(0.1f), "0.1");
    EXPECT_EQ(platform::ShortestText(100.0f), "100");
    EXPECT_EQ(platform::ShortestText(1e30f), "1e+30");
    EXPECT_EQ(platform::ShortestText(-2.5f), "-2.5");
    EXPECT_EQ(platform::ShortestText(0.1), "0.1");
    EXPECT_EQ(platform::ShortestText(1.0 / 3.0), "0.3333333333333333");

    // The fixed seed makes the 10,000 random bit patterns the same on every run; patterns that are
    // NaN or infinite are skipped.
    std::mt19937 generator(7);
    for (int i = 0; i < 10000; ++i) {
        std::uint32_t bits = generator();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        std::string text = platform::ShortestText(value);
        float back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Compares bits instead of values, so -0 read back as +0 would also fail.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}
