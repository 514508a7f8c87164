/*
 * Seeds a 32-bit Mersenne Twister and reduces its draws to a range by rejection.
 */
#include "platform/foundation/Random.h"

#include "platform/foundation/Failure.h"

namespace platform {

// The cast keeps the seed's bits, so -1 seeds with 4294967295.
Random::Random(std::int32_t seed)
    : engine(static_cast<std::uint32_t>(seed))
{
}

std::int32_t Random::Next(std::int32_t minInclusive, std::int32_t maxExclusive)
{
    if (minInclusive > maxExclusive)
        throw Failure(FailureKind::ArgumentOutOfRange, "the lower bound exceeds the upper bound");
    // Computed in 64 bits, so the widest range, INT32_MIN to INT32_MAX, gives 4294967295 without
    // overflow.
    std::uint64_t range = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
    if (range == 0)
        return minInclusive;
    // Draws beyond the last whole multiple of range are redrawn, so every result is equally
    // likely.
    constexpr std::uint64_t span = std::uint64_t(1) << 32;
    // For range 3, 2^32 % 3 is 1, so limit is 4294967295 and only the draw 4294967295 is redrawn.
    std::uint64_t limit = span - span % range;
    std::uint64_t draw;
    do {
        draw = engine();
    } while (draw >= limit);
    return static_cast<std::int32_t>(
        static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(draw % range));
}

} // namespace platform
