#pragma once

// Helpers for the audio tests: MP3 fixtures made from generated tones with lame, the reference
// decoder, WAV reading, and collecting a parser's packets.

#include "fixtures/TemporaryFolder.h"
#include "platform/audio/AudioFileStream.h"
#include "platform/audio/AudioQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace audiotest {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// While it lives, the process's audio plays into this WAV file. The output is the process's, made
// by the first queue and kept, so it is closed on the way in and out (every queue of the case
// disposed first), and the output the case found is restored afterwards.
class RecordedOutput {
public:
    explicit RecordedOutput(const fs::path& wav)
    {
        if (const char* was = std::getenv("CALYXO_AUDIO"))
            previous = was;
        setenv("CALYXO_AUDIO", ("wav:" + wav.string()).c_str(), 1);
        EXPECT_TRUE(platform::AudioQueueCloseOutputForTests())
            << "a queue of an earlier case lives on";
    }
    ~RecordedOutput()
    {
        if (previous)
            setenv("CALYXO_AUDIO", previous->c_str(), 1);
        else
            unsetenv("CALYXO_AUDIO");
        EXPECT_TRUE(platform::AudioQueueCloseOutputForTests()) << "a queue of this case lives on";
    }
    RecordedOutput(const RecordedOutput&) = delete;
    RecordedOutput& operator=(const RecordedOutput&) = delete;

private:
    std::optional<std::string> previous;
};

inline void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 16-bit WAV of a tone per channel (different pitches, so channel mix-ups show).
inline void WriteToneWav(const fs::path& path, int rate, int channels, double seconds)
{
    std::size_t frames = std::size_t(rate * seconds);
    Bytes data;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            double t = double(i) / rate;
            auto v = std::int16_t(std::lrint(9000 * std::sin(2 * M_PI * (330.0 + 220.0 * c) * t)));
            Put16(data, std::uint16_t(v));
        }
    Bytes out = { 'R', 'I', 'F', 'F' };
    Put32(out, std::uint32_t(36 + data.size()));
    for (char ch : std::string("WAVEfmt "))
        out.push_back(std::uint8_t(ch));
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, std::uint32_t(channels));
    Put32(out, std::uint32_t(rate));
    Put32(out, std::uint32_t(rate * channels * 2));
    Put16(out, std::uint32_t(channels * 2));
    Put16(out, 16);
    for (char ch : std::string("data"))
        out.push_back(std::uint8_t(ch));
    Put32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    WriteFile(path, out);
}

inline void Run(const std::string& command)
{
    int rc = std::system(command.c_str());
    ASSERT_EQ(rc, 0) << command;
}

// The samples of a 16-bit PCM WAV file, with its rate and channels.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

inline Pcm ReadWav(const fs::path& path)
{
    Bytes b = ReadFile(path);
    Pcm pcm;
    auto le32 = [&](std::size_t at) {
        return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8)
            | (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
    };
    if (b.size() < 12)
        return pcm;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = le32(at + 4);
        std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        if (id == "fmt " && at + 24 <= b.size()) {
            pcm.channels = b[at + 10] | (b[at + 11] << 8);
            pcm.rate = int(le32(at + 12));
        } else if (id == "data") {
            std::size_t end = std::min<std::size_t>(b.size(), at + 8 + size);
            for (std::size_t i = at + 8; i + 1 < end; i += 2)
                pcm.samples.push_back(std::int16_t(b[i] | (b[i + 1] << 8)));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return pcm;
}

// The fixtures the tests decode: how each is made from a tone.
enum class Fixture { Cbr128Stereo, VbrXing, Mono22k, Mpeg25At8k, Id3Picture, JunkBetweenFrames };

struct FixtureInfo {
    Fixture fixture;
    const char* name;
    int rate;
    int channels;
    std::uint32_t framesPerPacket;
    bool hasInfoFrame; // lame leaves it out where a frame is too small to hold it
};

inline const FixtureInfo& InfoOf(Fixture f)
{
    static const FixtureInfo infos[] = {
        { Fixture::Cbr128Stereo, "Cbr128Stereo", 44100, 2, 1152, true },
        { Fixture::VbrXing, "VbrXing", 44100, 2, 1152, true },
        { Fixture::Mono22k, "Mono22k", 22050, 1, 576, true },
        { Fixture::Mpeg25At8k, "Mpeg25At8k", 8000, 1, 576, false },
        { Fixture::Id3Picture, "Id3Picture", 44100, 2, 1152, true },
        { Fixture::JunkBetweenFrames, "JunkBetweenFrames", 44100, 2, 1152, true },
    };
    return infos[int(f)];
}

// Bytes that look like the start of a 128 kbit/s frame every 417 bytes, so any packet found in
// them is a false one.
inline Bytes FakeFrames(std::size_t count)
{
    Bytes b;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes frame(417, 0x55);
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frame[3] = 0x64;
        b.insert(b.end(), frame.begin(), frame.end());
    }
    return b;
}

// A fixture file, and the file it was made from before junk went in (the same file for the
// others): the reference decoder stumbles over junk, so counts and samples come from that one.
struct FixtureFiles {
    fs::path mp3;
    fs::path clean;
};

// lame starts its output with an info frame (Info for CBR, Xing for VBR) that describes the
// stream and plays nothing.
inline FixtureFiles MakeFixture(
    const fixtures::TemporaryFolder& folder, Fixture f, double seconds = 3.0)
{
    const FixtureInfo& info = InfoOf(f);
    fs::path wav = folder / (std::string(info.name) + ".wav");
    fs::path mp3 = folder / (std::string(info.name) + ".mp3");
    WriteToneWav(wav, info.rate, info.channels, seconds);
    std::string lame = "lame --quiet ";
    std::string io = " '" + wav.string() + "' '" + mp3.string() + "'";
    switch (f) {
    case Fixture::Cbr128Stereo:
    case Fixture::JunkBetweenFrames:
        Run(lame + "--cbr -b 128" + io);
        break;
    case Fixture::VbrXing:
        Run(lame + "-V 2" + io);
        break;
    case Fixture::Mono22k:
        Run(lame + "--cbr -b 64" + io);
        break;
    case Fixture::Mpeg25At8k:
        Run(lame + "--cbr -b 16" + io);
        break;
    case Fixture::Id3Picture: {
        fs::path picture = folder / "cover.png";
        Bytes png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
        Bytes fake = FakeFrames(8);
        png.insert(png.end(), fake.begin(), fake.end());
        WriteFile(picture, png);
        Run(lame + "--cbr -b 128 --tt Tone --ta Calyxo --ti '" + picture.string() + "'" + io);
        break;
    }
    }
    if (f != Fixture::JunkBetweenFrames)
        return { mp3, mp3 };
    {
        // After every seventh frame, 61 bytes of junk that hold a lone sync word.
        Bytes in = ReadFile(mp3);
        Bytes out;
        std::size_t at = 0;
        int frame = 0;
        while (at + 4 <= in.size()) {
            std::size_t length = 144 * 128000 / 44100 + ((in[at + 2] >> 1) & 1);
            if (in[at] != 0xFF || at + length > in.size())
                break;
            out.insert(out.end(), in.begin() + long(at), in.begin() + long(at + length));
            at += length;
            if (++frame % 7 == 0) {
                Bytes junk(61, 0xA5);
                junk[10] = 0xFF;
                junk[11] = 0xFB;
                junk[12] = 0x90;
                out.insert(out.end(), junk.begin(), junk.end());
            }
        }
        out.insert(out.end(), in.begin() + long(at), in.end());
        fs::path junky = folder / (std::string(info.name) + "-junk.mp3");
        WriteFile(junky, out);
        return { junky, mp3 };
    }
}

// The reference decoding of a file: every frame, no gapless trimming.
inline Pcm ReferenceDecode(const fixtures::TemporaryFolder& folder, const fs::path& mp3)
{
    fs::path out = folder / (mp3.stem().string() + "-reference.wav");
    Run("mpg123 --no-gapless -q -w '" + out.string() + "' '" + mp3.string() + "'");
    return ReadWav(out);
}

// What a parser reported: the format, the order of events, and each packet's bytes.
struct ParsedStream {
    platform::AudioStreamBasicDescription format;
    std::vector<platform::AudioPropertyId> properties;
    std::vector<Bytes> packets;
    std::size_t packetsBeforeReady = 0;
    bool badDescription = false;
};

inline void OnProperty(
    void* data, platform::AudioFileStreamID stream, platform::AudioPropertyId property)
{
    auto* parsed = static_cast<ParsedStream*>(data);
    parsed->properties.push_back(property);
    if (property == platform::AudioFileStreamPropertyReadyToProducePackets)
        parsed->packetsBeforeReady = parsed->packets.size();
    if (property == platform::AudioFileStreamPropertyDataFormat) {
        std::uint32_t size = sizeof parsed->format;
        EXPECT_EQ(platform::AudioFileStreamGetProperty(stream, property, &size, &parsed->format),
            platform::AudioStatusOk);
    }
}

inline void OnPackets(void* data, std::uint32_t byteCount, std::uint32_t packetCount,
    const void* bytes, const platform::AudioStreamPacketDescription* descriptions)
{
    auto* parsed = static_cast<ParsedStream*>(data);
    const auto* base = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < packetCount; ++i) {
        const auto& d = descriptions[i];
        if (d.startOffset < 0 || std::uint64_t(d.startOffset) + d.dataByteSize > byteCount
            || d.variableFramesInPacket != 0) {
            parsed->badDescription = true;
            continue;
        }
        parsed->packets.emplace_back(base + d.startOffset, base + d.startOffset + d.dataByteSize);
    }
}

// Parses bytes fed in chunks of the given size.
inline ParsedStream Parse(const Bytes& bytes, std::size_t chunk)
{
    ParsedStream parsed;
    platform::AudioFileStreamID stream = nullptr;
    EXPECT_EQ(platform::AudioFileStreamOpen(
                  &parsed, OnProperty, OnPackets, platform::AudioFileMP3Type, &stream),
        platform::AudioStatusOk);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        std::size_t n = std::min(chunk, bytes.size() - at);
        platform::AudioFileStreamParseBytes(stream, std::uint32_t(n), bytes.data() + at, 0);
    }
    platform::AudioFileStreamClose(stream);
    return parsed;
}

} // namespace audiotest
