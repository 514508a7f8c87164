/*
 * Positions grow without bound and are masked by the power-of-two capacity to find slots. A write
 * or read that crosses the end of storage is therefore split into two copies.
 */
#include "platform/audio/DecodedRing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace platform {

// bit_ceil rounds the request up: 3000 frames gives 4096, and 0 is first raised to 1.
DecodedRing::DecodedRing(std::size_t minimumFrames, std::size_t channels)
    : capacityFrames(std::bit_ceil(std::max<std::size_t>(minimumFrames, 1)))
    , channels(channels)
    , samples(std::make_unique<std::int16_t[]>(capacityFrames * channels))
{
}

void DecodedRing::Write(const std::int16_t* source, std::size_t frames)
{
    // The check comes before any copy, so a refused write leaves the ring unchanged.
    if (frames > Space())
        throw std::length_error("decoded ring: write of more frames than it has room for");
    if (frames == 0)
        return;
    // Example: with capacity 8, writePosition 14 masks to slot 6. Writing 5 frames copies 2 into
    // slots 6 and 7 and 3 into slots 0 to 2.
    std::size_t start = std::size_t(writePosition & (capacityFrames - 1));
    std::size_t first = std::min(frames, capacityFrames - start);
    std::memcpy(samples.get() + start * channels, source, first * channels * sizeof *source);
    std::memcpy(
        samples.get(), source + first * channels, (frames - first) * channels * sizeof *source);
    writePosition += frames;
}

namespace {

    // Contiguous runs, so the plain sum vectorises.
    void MixRun(std::int32_t* mix, const std::int16_t* samples, std::size_t count, float gain)
    {
        // Unit gain skips the float round trip, so samples are added exactly.
        if (gain == 1.0f) {
            for (std::size_t i = 0; i < count; ++i)
                mix[i] += samples[i];
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            mix[i] += std::int32_t(std::lrint(float(samples[i]) * gain));
    }

} // namespace

std::size_t DecodedRing::MixInto(std::int32_t* mix, std::size_t frames, float gain)
{
    std::size_t n = std::min(frames, QueuedFrames());
    std::size_t start = std::size_t(readPosition & (capacityFrames - 1));
    std::size_t first = std::min(n, capacityFrames - start);
    MixRun(mix, samples.get() + start * channels, first * channels, gain);
    MixRun(mix + first * channels, samples.get(), (n - first) * channels, gain);
    readPosition += n;
    return n;
}

} // namespace platform
