#pragma once

#include <cstdint>

namespace platform {

// Result of every audio operation: 0 is success, anything else a failure. The failure values are
// this layer's own.
using AudioStatus = std::int32_t;

constexpr AudioStatus AudioStatusOk = 0;
constexpr AudioStatus AudioStatusInvalidHandle = -1001; // a null or unusable handle
constexpr AudioStatus AudioStatusInvalidArgument = -1002; // an argument out of range or null
constexpr AudioStatus AudioStatusUnknownProperty = -1003; // a property or parameter not supported
constexpr AudioStatus AudioStatusPropertyNotReady = -1004; // a property not known yet
constexpr AudioStatus AudioStatusBadPropertySize = -1005; // the caller's buffer has the wrong size
constexpr AudioStatus AudioStatusUnsupportedFormat = -1006; // a format or file type not handled
constexpr AudioStatus AudioStatusBufferInUse = -1007; // the buffer is enqueued
constexpr AudioStatus AudioStatusNoDecoder = -1008; // the decoder could not be set up
constexpr AudioStatus AudioStatusAlreadyInitialized = -1009; // a second session initialisation

// Four-character codes, first character in the most significant byte.
constexpr std::uint32_t FourCharCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24)
        | (std::uint32_t(std::uint8_t(code[1])) << 16) | (std::uint32_t(std::uint8_t(code[2])) << 8)
        | std::uint32_t(std::uint8_t(code[3]));
}

using AudioPropertyId = std::uint32_t;

constexpr std::uint32_t AudioFileMP3Type = FourCharCode("MPG3");
constexpr std::uint32_t AudioFormatMPEGLayer1 = FourCharCode("MPL1");
constexpr std::uint32_t AudioFormatMPEGLayer2 = FourCharCode("MPL2");
constexpr std::uint32_t AudioFormatMPEGLayer3 = FourCharCode("MPL3");

// The format of a stream, 40 bytes. For compressed formats the byte and bit fields are 0 and
// framesPerPacket is the number of sample frames one packet decodes to.
struct AudioStreamBasicDescription {
    double sampleRate = 0;
    std::uint32_t formatId = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

// Where one packet lies in a block of bytes.
struct AudioStreamPacketDescription {
    std::int64_t startOffset = 0;
    std::uint32_t variableFramesInPacket = 0; // 0: every packet has framesPerPacket frames
    std::uint32_t dataByteSize = 0;
};
static_assert(sizeof(AudioStreamPacketDescription) == 16);

} // namespace platform
