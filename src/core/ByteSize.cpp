/*
 * Formats byte counts as one-decimal gigabyte or megabyte text.
 */
#include "core/ByteSize.h"

#include "platform/foundation/Numbers.h"

#include <charconv>

namespace {

constexpr const char* GigabyteUnit = " GB";
constexpr const char* MegabyteUnit = " MB";

std::string OneDecimal(double value)
{
    // Rounding here, before to_chars, fixes the tie rule: 1,250,000,000 bytes gives 1.25, which
    // becomes 1.2 GB.
    value = platform::RoundHalfEven(value, 1);
    if (value == 0)
        value = 0; // a small negative count rounds to -0, which should read 0.0
    char buffer[64];
    auto written
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, written.ptr);
}

} // namespace

std::string FormatByteSize(std::int64_t bytes)
{
    // The test is strictly above, so exactly 1,000,000,000 bytes reads 1000.0 MB.
    if (bytes > 1'000'000'000)
        return OneDecimal(double(bytes) / 1'000'000'000) + GigabyteUnit;
    return OneDecimal(double(bytes) / 1'000'000) + MegabyteUnit;
}
