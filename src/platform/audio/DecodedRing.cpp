#include "platform/audio/DecodedRing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace platform {

DecodedRing::DecodedRing(std::size_t minimumFrames, std::size_t channels)
    : capacityFrames(std::bit_ceil(std::max<std::size_t>(minimumFrames, 1)))
    , channels(channels)
    , samples(std::make_unique<std::int16_t[]>(capacityFrames * channels))
{
}

void DecodedRing::Write(const std::int16_t* source, std::size_t frames)
{
    if (frames > Space())
        throw std::length_error("decoded ring: write of more frames than it has room for");
    if (frames == 0)
        return;
    std::size_t start = std::size_t(writePosition & (capacityFrames - 1));
    std::size_t first = std::min(frames, capacityFrames - start);
    std::memcpy(samples.get() + start * channels, source, first * channels * sizeof *source);
    std::memcpy(
        samples.get(), source + first * channels, (frames - first) * channels * sizeof *source);
    writePosition += frames;
}

std::size_t DecodedRing::MixInto(std::int32_t* mix, std::size_t frames, float gain)
{
    std::size_t n = std::min(frames, QueuedFrames());
    std::size_t start = std::size_t(readPosition & (capacityFrames - 1));
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t* frame = samples.get() + ((start + i) & (capacityFrames - 1)) * channels;
        std::int32_t* out = mix + i * channels;
        for (std::size_t c = 0; c < channels; ++c)
            out[c] += gain == 1.0f ? frame[c] : std::int32_t(std::lrint(float(frame[c]) * gain));
    }
    readPosition += n;
    return n;
}

} // namespace platform
