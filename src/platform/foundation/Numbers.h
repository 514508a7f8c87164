#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Number parsing, rounding and text forms, the same in every locale. Pure; safe from any thread.

// "true" or "false" in any ASCII case, with white space around ignored; otherwise nothing.
std::optional<bool> ParseBool(std::string_view text);

// A decimal integer: white space around, an optional '+' or '-', ASCII digits. Nothing when the
// text is anything else or the number does not fit.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Strictly an optional '+' or '-' followed by the ASCII digits 0-9, nothing else (no white
// space, no separators), within the 32-bit range.
std::optional<std::int32_t> ParseAsciiInt32(std::string_view text);

// The value rounded to that many decimal places, a half going to the even neighbour. Halves are
// judged on the value's shortest decimal text (ShortestText), so 0.35 is a half and gives 0.4,
// as the number reads. NaN and infinities come back unchanged. Decimals outside 0..15 are an
// argument-out-of-range failure.
double RoundHalfEven(double value, int decimals);

// The shortest decimal text that reads back as the same value ("0.1", "100", "1e+30", "-0",
// "nan", "inf").
std::string ShortestText(float value);
std::string ShortestText(double value);

// The value truncated toward zero, clamped to the integer type: NaN gives 0, values beyond the
// range (infinities included) give the nearest limit.
std::int32_t TruncateToInt32(double value);
std::int64_t TruncateToInt64(double value);

} // namespace platform
