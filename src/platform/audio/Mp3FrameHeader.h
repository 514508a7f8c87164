#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

enum class MpegVersion : std::uint8_t { Mpeg1, Mpeg2, Mpeg25 };

// One MPEG audio frame header, decoded. Pure: no I/O, reads exactly four bytes.
struct Mp3FrameHeader {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 3; // 1, 2 or 3
    bool hasCrc = false;
    int bitrateKbps = 0;
    int sampleRate = 0;
    int channels = 2;
    bool padding = false;
    std::uint32_t frameBytes = 0; // the whole frame, header included
    std::uint32_t samplesPerFrame = 0;
    std::uint32_t sampleRateIndex = 0;

    // The header at bytes[0..3], or nothing when it is not a playable header (no sync, reserved
    // fields, free-format bitrate).
    static std::optional<Mp3FrameHeader> Parse(const std::uint8_t* bytes);

    // Whether another header belongs to the same stream: the same version, layer and sample rate.
    bool SameStreamAs(const Mp3FrameHeader& other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }

    // Offset of a Xing or Info tag inside a Layer III frame (after the side information).
    std::size_t XingOffset() const;

    // The largest frame a valid header can describe (Layer II at 160 kbit/s and 8 kHz, padded).
    static constexpr std::size_t MaxFrameBytes = 2881;
};

// Whether a frame only describes the stream (a Xing, Info or VBRI frame) instead of carrying
// audio. frame holds header.frameBytes bytes.
bool IsInfoFrame(const Mp3FrameHeader& header, const std::uint8_t* frame);

} // namespace platform
