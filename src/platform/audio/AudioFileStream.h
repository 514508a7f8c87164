#pragma once

#include "platform/audio/AudioTypes.h"

#include <cstdint>

namespace platform {

// The audio file stream parser: bytes of an MP3 stream in, packets and stream properties out.
// A parser is used by one thread at a time (the one that feeds it); its callbacks run on that
// thread, inside AudioFileStreamParseBytes. Untrusted bytes never crash it: they yield no packets.

struct AudioFileStream;
using AudioFileStreamID = AudioFileStream*;

constexpr AudioPropertyId AudioFileStreamPropertyReadyToProducePackets = FourCharCode("redy");
constexpr AudioPropertyId AudioFileStreamPropertyDataFormat = FourCharCode("dfmt");
constexpr AudioPropertyId AudioFileStreamPropertyMagicCookieData = FourCharCode("mgic");

constexpr std::uint32_t AudioFileStreamParseFlagDiscontinuity = 1;

// Called once the property is known: the data format, then ready-to-produce-packets, both once
// and before the first packets.
using AudioFileStreamPropertyListenerProc
    = void (*)(void* clientData, AudioFileStreamID stream, AudioPropertyId property);

// One call per batch of packets; descriptions' start offsets count from data. data is valid only
// during the call.
using AudioFileStreamPacketsProc = void (*)(void* clientData, std::uint32_t byteCount,
    std::uint32_t packetCount, const void* data, const AudioStreamPacketDescription* descriptions);

// fileTypeHint: AudioFileMP3Type, or 0 for none. Fails with AudioStatusUnsupportedFormat for other
// types and AudioStatusInvalidArgument when a callback or outStream is null.
AudioStatus AudioFileStreamOpen(void* clientData,
    AudioFileStreamPropertyListenerProc propertyListener, AudioFileStreamPacketsProc packets,
    std::uint32_t fileTypeHint, AudioFileStreamID* outStream);

// flags: 0 or AudioFileStreamParseFlagDiscontinuity (the bytes do not follow the previous ones).
AudioStatus AudioFileStreamParseBytes(
    AudioFileStreamID stream, std::uint32_t byteCount, const void* data, std::uint32_t flags);

// Size of a property in bytes. The data format is AudioStatusPropertyNotReady until the first
// frame is found; the magic cookie is always empty (size 0) for MP3.
AudioStatus AudioFileStreamGetPropertyInfo(
    AudioFileStreamID stream, AudioPropertyId property, std::uint32_t* outSize, bool* outWritable);

// ioSize holds the size of outData and must equal the property's size.
AudioStatus AudioFileStreamGetProperty(
    AudioFileStreamID stream, AudioPropertyId property, std::uint32_t* ioSize, void* outData);

// Frees the parser. Not from inside its own callbacks.
AudioStatus AudioFileStreamClose(AudioFileStreamID stream);

} // namespace platform
