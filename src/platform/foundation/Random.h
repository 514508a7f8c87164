#pragma once

#include <cstdint>
#include <random>

namespace platform {

// A seeded pseudo-random generator: the same seed gives the same sequence on every run and
// machine (a 32-bit Mersenne Twister and an unbiased reduction of our own, neither of which
// depends on the standard library's distributions). One instance belongs to one thread at a
// time.
class Random {
public:
    explicit Random(std::int32_t seed);

    // A uniform integer in [minInclusive, maxExclusive); minInclusive when the two are equal.
    // minInclusive greater than maxExclusive is an argument-out-of-range failure.
    std::int32_t Next(std::int32_t minInclusive, std::int32_t maxExclusive);

private:
    std::mt19937 engine;
};

} // namespace platform
