/*
 * Parses and formats numbers with std::from_chars and std::to_chars, which ignore the locale.
 * Rounding works on the value's shortest fixed-notation text: it cuts the digits, decides from the
 * dropped ones, carries by hand and parses the result back. Truncation compares against the
 * integer limits as doubles before casting, so the cast only ever sees values inside the range.
 */
#include "platform/foundation/Numbers.h"

#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {

namespace {

    template <typename T> std::optional<T> ParseStrict(std::string_view text)
    {
        // std::from_chars accepts a '-' but no '+', so a single leading '+' is stripped here.
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
            if (text.empty() || text.front() == '-')
                return std::nullopt; // "+-1" is no number
        }
        T value {};
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Overflow comes back as result_out_of_range, and trailing characters leave end short of
        // the text's end; both give nothing, as do empty text and a lone "+".
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    template <typename Float> std::string Shortest(Float value)
    {
        char text[64];
        auto [end, error] = std::to_chars(text, text + sizeof text, value);
        return std::string(text, end);
    }

    template <typename Int> Int TruncateClamped(double value)
    {
        // Both limits as doubles: the lower one is exact (-2^n), the upper one is 2^n, the first
        // value past the range.
        constexpr double lower = static_cast<double>(std::numeric_limits<Int>::min());
        // For 32 bits, lower is -2147483648 and upper is 2147483648; 3e9 gives the maximum, and
        // -2.7 truncates to -2.
        constexpr double upper = -lower;
        if (std::isnan(value))
            return 0;
        if (value >= upper)
            return std::numeric_limits<Int>::max();
        if (value <= lower)
            return std::numeric_limits<Int>::min();
        return static_cast<Int>(value);
    }

} // namespace

std::optional<bool> ParseBool(std::string_view text)
{
    std::string word = Trim(text);
    if (EqualsIgnoreAsciiCase(word, "true"))
        return true;
    if (EqualsIgnoreAsciiCase(word, "false"))
        return false;
    return std::nullopt;
}

std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    return ParseStrict<std::int32_t>(Trim(text));
}

std::optional<std::int64_t> ParseInt64(std::string_view text)
{
    return ParseStrict<std::int64_t>(Trim(text));
}

std::optional<std::int32_t> ParseAsciiInt32(std::string_view text)
{
    return ParseStrict<std::int32_t>(text);
}

double RoundHalfEven(double value, int decimals)
{
    if (decimals < 0 || decimals > 15)
        throw Failure(FailureKind::ArgumentOutOfRange, "decimals must lie in 0..15");
    if (!std::isfinite(value))
        return value;

    // The shortest fixed-notation text of a double has at most 309 integer digits or 325
    // fraction digits.
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string_view shortest(text, end - text);
    std::size_t dot = shortest.find('.');
    // With no dot, or no more fraction digits than asked for, nothing is dropped: 2.5 with
    // decimals 1 comes back unchanged.
    if (dot == std::string_view::npos || shortest.size() - dot - 1 <= std::size_t(decimals))
        return value;

    std::string kept(shortest.substr(0, dot + 1 + decimals));
    std::string_view dropped = shortest.substr(dot + 1 + decimals);
    // With decimals 0, kept ends in the dot, so the parity digit is the one before it.
    char lastKept = kept.back() == '.' ? kept[kept.size() - 2] : kept.back();
    bool beyondHalf = dropped.find_first_not_of('0', 1) != std::string_view::npos;
    // Example: 2.675 with decimals 2 keeps "2.67" and drops "5"; nothing follows the 5 and 7 is
    // odd, so it rounds up to 2.68, while 2.665 stays 2.66.
    bool up = dropped[0] > '5' || (dropped[0] == '5' && (beyondHalf || (lastKept - '0') % 2 == 1));
    if (up) {
        std::size_t i = kept.size();
        // Carries from the right, skipping the dot: "9.9" becomes "10.0", and "-9.9" becomes
        // "-10.0" by inserting the 1 after the sign.
        while (i-- > 0) {
            char& digit = kept[i];
            if (digit == '.')
                continue;
            if (digit == '-') {
                kept.insert(i + 1, 1, '1');
                break;
            }
            if (digit != '9') {
                ++digit;
                break;
            }
            digit = '0';
            if (i == 0)
                kept.insert(0, 1, '1');
        }
    }
    double rounded = 0;
    std::from_chars(kept.data(), kept.data() + kept.size(), rounded);
    return rounded;
}

std::string ShortestText(float value) { return Shortest(value); }

std::string ShortestText(double value) { return Shortest(value); }

std::int32_t TruncateToInt32(double value) { return TruncateClamped<std::int32_t>(value); }

std::int64_t TruncateToInt64(double value) { return TruncateClamped<std::int64_t>(value); }

} // namespace platform
