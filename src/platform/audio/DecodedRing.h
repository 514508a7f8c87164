#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// The decoded audio an output queue holds between its decoder and the mixer: a ring of 16-bit
// frames in the device's channel layout. Positions count frames since the ring was made and never
// wrap; the storage does.
//
// Threads: none of its own and no lock; its owner's lock guards every call.
// Failures: Write of more frames than Space() throws std::length_error and writes nothing; a
// decoder that outruns the mixer is a fault of the caller, not something to drop audio over.
class DecodedRing {
public:
    // Room for at least minimumFrames frames (rounded up to a power of two) of channels samples.
    DecodedRing(std::size_t minimumFrames, std::size_t channels);

    std::size_t CapacityFrames() const { return capacityFrames; }
    // Frames written and not yet read.
    std::size_t QueuedFrames() const { return std::size_t(writePosition - readPosition); }
    std::size_t Space() const { return capacityFrames - QueuedFrames(); }
    // Just after the last frame written, and just after the last frame read.
    std::uint64_t WritePosition() const { return writePosition; }
    std::uint64_t ReadPosition() const { return readPosition; }

    // Appends frames interleaved frames.
    void Write(const std::int16_t* samples, std::size_t frames);

    // Reads up to frames frames (fewer when fewer are queued), adding each sample scaled by gain
    // to mix, which is interleaved like the ring. Returns how many frames it read.
    std::size_t MixInto(std::int32_t* mix, std::size_t frames, float gain);

    // Drops every queued frame: reading resumes where writing goes on.
    void Clear() { readPosition = writePosition; }

private:
    const std::size_t capacityFrames; // a power of two, so a position masks to its slot
    const std::size_t channels;
    std::unique_ptr<std::int16_t[]> samples;
    std::uint64_t writePosition = 0;
    std::uint64_t readPosition = 0;
};

} // namespace platform
