/*
 * Estimates an MP3's length and average bit rate by walking its bytes frame by frame. ScanMp3
 * skips a leading ID3v2 tag, then asks ReadHeader for a layer III frame at each position. A valid
 * frame adds its duration and byte count and the walk moves past it; anything else advances one
 * byte. The result is empty when no frame is found.
 */
#include "Mp3Scan.h"

#include <cmath>
#include <cstdint>

namespace testserver {

namespace {

    constexpr int Mpeg1Layer3Kbps[16]
        = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    constexpr int Mpeg2Layer3Kbps[16]
        = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    constexpr int SampleRates[3][3]
        = { { 11025, 12000, 8000 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };

    struct Frame {
        std::size_t length = 0;
        int samples = 0;
        int sampleRate = 0;
    };

    // A layer III frame header at p, or a zero length when the bytes are no such header.
    Frame ReadHeader(const unsigned char* p)
    {
        Frame frame;
        if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
            return frame;
        int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
        int layer = (p[1] >> 1) & 3; // 1: layer III
        int bitrateIndex = p[2] >> 4;
        int rateIndex = (p[2] >> 2) & 3;
        int padding = (p[2] >> 1) & 1;
        if (version == 1 || layer != 1 || rateIndex == 3)
            return frame;
        bool mpeg1 = version == 3;
        int kbps = mpeg1 ? Mpeg1Layer3Kbps[bitrateIndex] : Mpeg2Layer3Kbps[bitrateIndex];
        if (kbps == 0)
            return frame;
        frame.sampleRate = SampleRates[version == 0 ? 0 : version - 1][rateIndex];
        frame.samples = mpeg1 ? 1152 : 576;
        // For example, MPEG-1 at 128 kbit/s and 44100 Hz gives 144 × 128000 / 44100 = 417 bytes by
        // integer division, or 418 with padding. Its 1152 samples last about 26 ms.
        frame.length = static_cast<std::size_t>(
            (mpeg1 ? 144 : 72) * kbps * 1000 / frame.sampleRate + padding);
        return frame;
    }

} // namespace

std::optional<Mp3Summary> ScanMp3(std::string_view bytes)
{
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    std::size_t pos = 0;
    if (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
        // The tag size is stored seven bits per byte, and a footer flagged in byte 5 adds ten more
        // bytes.
        std::size_t tag = (std::size_t(data[6] & 0x7F) << 21) | (std::size_t(data[7] & 0x7F) << 14)
            | (std::size_t(data[8] & 0x7F) << 7) | std::size_t(data[9] & 0x7F);
        pos = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
    }
    double seconds = 0;
    std::uint64_t frameBytes = 0;
    while (pos + 4 <= size) {
        Frame frame = ReadHeader(data + pos);
        // A frame that runs past the end is treated as stray bytes, so a truncated last frame is
        // left out.
        if (frame.length == 0 || pos + frame.length > size) {
            ++pos; // stray bytes between frames: look for the next header
            continue;
        }
        seconds += double(frame.samples) / frame.sampleRate;
        frameBytes += frame.length;
        pos += frame.length;
    }
    if (seconds <= 0)
        return std::nullopt;
    Mp3Summary summary;
    summary.seconds = seconds;
    // Average kbit/s over all frames: 1000 bytes over 0.0625 s gives 128.
    summary.bitRate = static_cast<int>(std::lround(double(frameBytes) * 8 / seconds / 1000));
    return summary;
}

} // namespace testserver
