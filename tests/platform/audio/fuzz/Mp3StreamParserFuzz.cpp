// libFuzzer entry for the MP3 stream parser: any bytes, fed in chunks the input itself chooses,
// must never read out of bounds or hand out a packet outside the data it came with.

#include "platform/audio/AudioFileStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void OnProperty(void*, platform::AudioFileStreamID stream, platform::AudioPropertyId property)
{
    if (property == platform::AudioFileStreamPropertyDataFormat) {
        platform::AudioStreamBasicDescription format;
        std::uint32_t size = sizeof format;
        if (platform::AudioFileStreamGetProperty(stream, property, &size, &format) != 0)
            std::abort();
    }
}

void OnPackets(void*, std::uint32_t byteCount, std::uint32_t packetCount, const void* data,
    const platform::AudioStreamPacketDescription* descriptions)
{
    const auto* bytes = static_cast<const volatile std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < packetCount; ++i) {
        const auto& d = descriptions[i];
        if (d.startOffset < 0 || std::uint64_t(d.startOffset) + d.dataByteSize > byteCount
            || d.dataByteSize < 4)
            std::abort();
        (void)bytes[d.startOffset + d.dataByteSize - 1]; // the whole packet is readable
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t chunk = std::size_t(data[0]) * 64 + 1;
    bool jumps = (data[1] & 1) != 0;
    data += 2;
    size -= 2;
    platform::AudioFileStreamID stream = nullptr;
    if (platform::AudioFileStreamOpen(
            nullptr, OnProperty, OnPackets, platform::AudioFileMP3Type, &stream)
        != 0)
        std::abort();
    for (std::size_t at = 0, n = 0; at < size; at += n) {
        n = chunk < size - at ? chunk : size - at;
        std::uint32_t flags
            = jumps && (at / chunk) % 5 == 4 ? platform::AudioFileStreamParseFlagDiscontinuity : 0;
        platform::AudioFileStreamParseBytes(stream, std::uint32_t(n), data + at, flags);
    }
    platform::AudioFileStreamClose(stream);
    return 0;
}
