/*
 * Decodes the four-byte MPEG audio frame header into version, layer, sample rate and frame length
 * using the tables below. It also recognises frames that carry only Xing, Info or VBRI stream
 * data.
 */
#include "platform/audio/Mp3FrameHeader.h"

#include <cstring>

namespace platform {

namespace {

    // kbit/s by bitrate index 1..14; index 0 (free format) and 15 are refused.
    constexpr int Mpeg1Bitrates[3][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    };
    constexpr int Mpeg2Bitrates[2][15] = {
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 }, // Layers II and III
    };
    constexpr int SampleRates[3][3] = {
        { 44100, 48000, 32000 },
        { 22050, 24000, 16000 },
        { 11025, 12000, 8000 },
    };

} // namespace

std::optional<Mp3FrameHeader> Mp3FrameHeader::Parse(const std::uint8_t* b)
{
    // Requires the sync: 0xFF followed by a byte whose top three bits are set.
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    std::uint32_t versionBits = (b[1] >> 3) & 3;
    std::uint32_t layerBits = (b[1] >> 1) & 3;
    std::uint32_t bitrateIndex = b[2] >> 4;
    std::uint32_t rateIndex = (b[2] >> 2) & 3;
    std::uint32_t emphasis = b[3] & 3;
    // Reserved version, layer, sample-rate and emphasis codes are refused, as are bitrate indices
    // 0 and 15.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15
        || rateIndex == 3 || emphasis == 2)
        return std::nullopt;

    Mp3FrameHeader h;
    h.version = versionBits == 3 ? MpegVersion::Mpeg1
        : versionBits == 2       ? MpegVersion::Mpeg2
                                 : MpegVersion::Mpeg25;
    // Layer bits 3, 2 and 1 become Layers I, II and III.
    h.layer = 4 - int(layerBits);
    h.hasCrc = (b[1] & 1) == 0;
    h.padding = ((b[2] >> 1) & 1) != 0;
    // Channel mode 3 is one channel; every other mode is two.
    h.channels = (b[3] >> 6) == 3 ? 1 : 2;
    h.sampleRateIndex = rateIndex;
    int versionRow = h.version == MpegVersion::Mpeg1 ? 0 : h.version == MpegVersion::Mpeg2 ? 1 : 2;
    h.sampleRate = SampleRates[versionRow][rateIndex];
    h.bitrateKbps = h.version == MpegVersion::Mpeg1
        ? Mpeg1Bitrates[h.layer - 1][bitrateIndex]
        : Mpeg2Bitrates[h.layer == 1 ? 0 : 1][bitrateIndex];

    std::uint32_t bitsPerSecond = std::uint32_t(h.bitrateKbps) * 1000;
    std::uint32_t rate = std::uint32_t(h.sampleRate);
    std::uint32_t pad = h.padding ? 1 : 0;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameBytes = (12 * bitsPerSecond / rate + pad) * 4;
    } else if (h.layer == 2 || h.version == MpegVersion::Mpeg1) {
        h.samplesPerFrame = 1152;
        // Example: MPEG-1 Layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417
        // bytes after integer division, or 418 when padded.
        h.frameBytes = 144 * bitsPerSecond / rate + pad;
    } else {
        h.samplesPerFrame = 576;
        h.frameBytes = 72 * bitsPerSecond / rate + pad;
    }
    return h;
}

std::size_t Mp3FrameHeader::XingOffset() const
{
    // The tag follows the header, its optional 2-byte CRC and the side information; MPEG-1 stereo
    // without CRC puts it at 4 + 32 = 36.
    std::size_t sideInfo
        = version == MpegVersion::Mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    return 4 + (hasCrc ? 2 : 0) + sideInfo;
}

bool IsInfoFrame(const Mp3FrameHeader& header, const std::uint8_t* frame)
{
    auto tagAt = [&](std::size_t offset, const char* tag) {
        // The four tag bytes must lie inside the frame, so no check reads past frameBytes.
        return offset + 4 <= header.frameBytes && std::memcmp(frame + offset, tag, 4) == 0;
    };
    if (header.layer != 3)
        return false;
    std::size_t xing = header.XingOffset();
    // VBRI sits at a fixed place, 32 bytes after the header, whatever the channel mode.
    return tagAt(xing, "Xing") || tagAt(xing, "Info") || tagAt(36, "VBRI");
}

} // namespace platform
