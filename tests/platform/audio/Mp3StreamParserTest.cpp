/*
 * Builds MPEG audio streams byte by byte and checks how they are parsed. Some streams are wrapped
 * in ID3v2, APE and ID3v1 tags, info frames or junk, and some are cut short. Each is fed to the
 * stream parser through Parse in chunks of several sizes. The packets that come out are compared
 * with Split's cut of the clean frames, so the parser must give back exactly those frames whatever
 * surrounds them. Mp3FrameHeader::Parse is checked on its own for decoded fields and refused
 * headers. The AudioFileStream property calls are checked before and after a format is known.
 */
#include "AudioTestSupport.h"

#include "platform/audio/Mp3FrameHeader.h"

#include <random>

using namespace audiotest;
using platform::Mp3FrameHeader;
using platform::MpegVersion;

namespace {

struct FrameSpec {
    int versionBits = 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layerBits = 1; // 1 Layer III, 2 Layer II, 3 Layer I
    int bitrateIndex = 9;
    int rateIndex = 0;
    bool mono = false;
    bool padding = false;
};

// Packs FrameSpec into four header bytes: the bitrate index goes in the high nibble of the third
// byte, the rate index in bits 2-3 and padding in bit 1, and mono sets the top two bits of the
// fourth.
Bytes HeaderBytes(const FrameSpec& s)
{
    return { 0xFF, std::uint8_t(0xE0 | (s.versionBits << 3) | (s.layerBits << 1) | 1),
        std::uint8_t((s.bitrateIndex << 4) | (s.rateIndex << 2) | (s.padding ? 2 : 0)),
        std::uint8_t(s.mono ? 0xC0 : 0x00) };
}

// A whole frame: the header, then payload bytes that hold no sync word. seed varies the payload
// so packets can be told apart.
Bytes MakeFrame(const FrameSpec& s, std::uint8_t seed = 1)
{
    Bytes b = HeaderBytes(s);
    auto header = Mp3FrameHeader::Parse(b.data());
    EXPECT_TRUE(header.has_value());
    // The frame length comes from the header parser itself, so payload size always agrees with
    // what the stream parser will expect.
    b.resize(header->frameBytes, 0);
    for (std::size_t i = 4; i < b.size(); ++i)
        b[i] = std::uint8_t((seed * 31 + i) % 0x7F);
    return b;
}

Bytes Frames(int count, const FrameSpec& s = {}, std::uint8_t firstSeed = 1)
{
    Bytes b;
    for (int i = 0; i < count; ++i) {
        // The seed is truncated to uint8_t, so it wraps after 256 frames.
        Bytes f = MakeFrame(s, std::uint8_t(firstSeed + i));
        b.insert(b.end(), f.begin(), f.end());
    }
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An ID3v2 tag around body; version 4 with footer adds the ten-byte footer.
Bytes Id3v2(const Bytes& body, int version, bool footer)
{
    // The size goes out as four 7-bit bytes with the top bit clear: a 200-byte body gives 0, 0, 1,
    // 72.
    std::uint32_t n = std::uint32_t(body.size());
    Bytes header = { 'I', 'D', '3', std::uint8_t(version), 0, std::uint8_t(footer ? 0x10 : 0),
        std::uint8_t((n >> 21) & 0x7F), std::uint8_t((n >> 14) & 0x7F),
        std::uint8_t((n >> 7) & 0x7F), std::uint8_t(n & 0x7F) };
    Bytes out = Cat({ header, body });
    // The footer repeats the header with the identifier reversed; the 0x10 flag above marks that
    // it is there.
    if (footer) {
        Bytes f = header;
        f[0] = '3';
        f[1] = 'D';
        f[2] = 'I';
        out = Cat({ out, f });
    }
    return out;
}

// An APE tag with header and footer around items.
Bytes Ape(const Bytes& items)
{
    // Each block is 32 bytes: the identifier, then four 32-bit fields, with the size counting the
    // items plus one block. Only the header's flags also carry bit 29, and the resize pads the
    // rest with zeros.
    auto block = [&](bool isHeader) {
        Bytes b = Text("APETAGEX");
        Put32(b, 2000);
        Put32(b, std::uint32_t(items.size() + 32));
        Put32(b, 1);
        Put32(b, (1u << 31) | (isHeader ? (1u << 29) : 0));
        b.resize(32, 0);
        return b;
    };
    return Cat({ block(true), items, block(false) });
}

Bytes Id3v1()
{
    Bytes b = Text("TAG");
    Bytes fake = FakeFrames(1);
    // "TAG" plus 125 bytes makes a 128-byte tag whose body holds fake-frame bytes; FakeFrames(1)
    // must be at least 125 bytes long.
    b.insert(b.end(), fake.begin(), fake.begin() + 125);
    return b;
}

std::vector<Bytes> Split(const Bytes& frames, const FrameSpec& s = {})
{
    std::vector<Bytes> out;
    // Cuts the stream at each header's frameBytes, so the input must be whole, well-formed frames
    // back to back.
    for (std::size_t at = 0; at + 4 <= frames.size();) {
        auto h = Mp3FrameHeader::Parse(frames.data() + at);
        out.emplace_back(frames.begin() + long(at), frames.begin() + long(at + h->frameBytes));
        at += h->frameBytes;
    }
    (void)s;
    return out;
}

} // namespace

TEST(Mp3FrameHeader, DecodesEachVersionAndLayer)
{
    struct Case {
        const char* name;
        FrameSpec spec;
        MpegVersion version;
        int layer;
        int rate;
        std::uint32_t samples;
        std::uint32_t bytes;
    } cases[] = {
        { "MPEG-1 Layer III 128k 44.1k", { 3, 1, 9, 0 }, MpegVersion::Mpeg1, 3, 44100, 1152, 417 },
        { "padded", { 3, 1, 9, 0, false, true }, MpegVersion::Mpeg1, 3, 44100, 1152, 418 },
        { "MPEG-1 Layer III 320k 32k", { 3, 1, 14, 2 }, MpegVersion::Mpeg1, 3, 32000, 1152, 1440 },
        { "MPEG-2 Layer III 64k 22.05k mono", { 2, 1, 8, 0, true }, MpegVersion::Mpeg2, 3, 22050,
            576, 208 },
        { "MPEG-2.5 Layer III 16k 8k", { 0, 1, 2, 2, true }, MpegVersion::Mpeg25, 3, 8000, 576,
            144 },
        { "MPEG-1 Layer II 192k 48k", { 3, 2, 10, 1 }, MpegVersion::Mpeg1, 2, 48000, 1152, 576 },
        { "MPEG-1 Layer I 32k 44.1k", { 3, 3, 1, 0 }, MpegVersion::Mpeg1, 1, 44100, 384, 32 },
        { "MPEG-2 Layer I 256k 16k", { 2, 3, 14, 2 }, MpegVersion::Mpeg2, 1, 16000, 384, 768 },
    };
    for (const Case& c : cases) {
        Bytes b = HeaderBytes(c.spec);
        auto h = Mp3FrameHeader::Parse(b.data());
        ASSERT_TRUE(h) << c.name;
        EXPECT_EQ(h->version, c.version) << c.name;
        EXPECT_EQ(h->layer, c.layer) << c.name;
        EXPECT_EQ(h->sampleRate, c.rate) << c.name;
        EXPECT_EQ(h->samplesPerFrame, c.samples) << c.name;
        EXPECT_EQ(h->frameBytes, c.bytes) << c.name;
        // No decoded length may exceed MaxFrameBytes.
        EXPECT_LE(h->frameBytes, Mp3FrameHeader::MaxFrameBytes) << c.name;
    }
}

TEST(Mp3FrameHeader, RefusesReservedAndFreeFormatHeaders)
{
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "no sync", { 0xFF, 0x1B, 0x90, 0x64 } },
        { "reserved version", { 0xFF, 0xEB, 0x90, 0x64 } },
        { "reserved layer", { 0xFF, 0xF9, 0x90, 0x64 } },
        { "free-format bitrate", { 0xFF, 0xFB, 0x00, 0x64 } },
        { "bad bitrate", { 0xFF, 0xFB, 0xF0, 0x64 } },
        { "reserved sample rate", { 0xFF, 0xFB, 0x9C, 0x64 } },
        { "reserved emphasis", { 0xFF, 0xFB, 0x90, 0x66 } },
    };
    // Each case must be refused from its four header bytes alone.
    for (const Case& c : cases)
        EXPECT_FALSE(Mp3FrameHeader::Parse(c.bytes.data())) << c.name;
}

TEST(Mp3StreamParser, ReportsFramesPerPacketOfEachLayer)
{
    struct Case {
        const char* name;
        FrameSpec spec;
        std::uint32_t formatId;
        std::uint32_t framesPerPacket;
        std::uint32_t channels;
    } cases[] = {
        { "Layer I", { 3, 3, 8, 0 }, platform::AudioFormatMPEGLayer1, 384, 2 },
        { "Layer II", { 3, 2, 8, 0 }, platform::AudioFormatMPEGLayer2, 1152, 2 },
        { "MPEG-1 Layer III", { 3, 1, 9, 0 }, platform::AudioFormatMPEGLayer3, 1152, 2 },
        { "MPEG-2 Layer III", { 2, 1, 8, 0, true }, platform::AudioFormatMPEGLayer3, 576, 1 },
        { "MPEG-2.5 Layer III", { 0, 1, 2, 2, true }, platform::AudioFormatMPEGLayer3, 576, 1 },
    };
    for (const Case& c : cases) {
        // A chunk larger than the six frames hands the whole stream over in one call.
        ParsedStream parsed = Parse(Frames(6, c.spec), 100000);
        EXPECT_EQ(parsed.packets.size(), 6u) << c.name;
        EXPECT_EQ(parsed.format.formatId, c.formatId) << c.name;
        EXPECT_EQ(parsed.format.framesPerPacket, c.framesPerPacket) << c.name;
        EXPECT_EQ(parsed.format.channelsPerFrame, c.channels) << c.name;
    }
}

// Tags are passed over whole, whatever they hold, and in chunks of any size.
TEST(Mp3StreamParser, SkipsTagsAndTheFakeFramesInThem)
{
    Bytes frames = Frames(12);
    std::vector<Bytes> expected = Split(frames);
    struct Case {
        const char* name;
        Bytes stream;
    } cases[] = {
        { "ID3v2.3 with a picture",
            Cat({ Id3v2(Cat({ Text("APIC"), FakeFrames(6) }), 3, false), frames }) },
        { "ID3v2.4 with footer", Cat({ Id3v2(FakeFrames(6), 4, true), frames }) },
        { "two ID3v2 tags",
            Cat({ Id3v2(FakeFrames(2), 3, false), Id3v2(FakeFrames(3), 4, true), frames }) },
        { "APE and ID3v1 at the end", Cat({ frames, Ape(FakeFrames(3)), Id3v1() }) },
        { "ID3v1 at the end", Cat({ frames, Id3v1() }) },
    };
    for (const Case& c : cases)
        for (std::size_t chunk : { 1, 7, 16384 }) {
            ParsedStream parsed = Parse(c.stream, chunk);
            EXPECT_EQ(parsed.packets, expected) << c.name << ", chunks of " << chunk;
        }
}

TEST(Mp3StreamParser, InfoFramesDescribeAndAreNoPackets)
{
    FrameSpec spec;
    Bytes xing = MakeFrame(spec);
    // The tag sits after the 4-byte header and 32 bytes of side information; copy_n takes the four
    // letters without the terminator.
    std::copy_n("Xing", 4, xing.begin() + 4 + 32); // after the stereo MPEG-1 side information
    Bytes info = MakeFrame(spec);
    std::copy_n("Info", 4, info.begin() + 4 + 32);
    Bytes vbri = MakeFrame(spec);
    std::copy_n("VBRI", 4, vbri.begin() + 36);
    FrameSpec mono { 2, 1, 8, 0, true };
    Bytes monoXing = MakeFrame(mono);
    // Mono MPEG-2 has 9 bytes of side information, so the tag moves to offset 13.
    std::copy_n("Xing", 4, monoXing.begin() + 4 + 9);

    Bytes frames = Frames(5);
    Bytes monoFrames = Frames(5, mono);
    EXPECT_EQ(Parse(Cat({ xing, frames }), 16384).packets, Split(frames));
    EXPECT_EQ(Parse(Cat({ info, frames }), 16384).packets, Split(frames));
    EXPECT_EQ(Parse(Cat({ vbri, frames }), 16384).packets, Split(frames));
    EXPECT_EQ(Parse(Cat({ monoXing, monoFrames }), 16384).packets, Split(monoFrames));
}

TEST(Mp3StreamParser, ResynchronisesAfterJunkAndFromTheMiddleOfAFrame)
{
    Bytes a = Frames(4, {}, 1);
    Bytes b = Frames(4, {}, 20);
    // The junk holds 0xFF runs and one real header whose frame is filled with 0x11, not followed
    // by another frame at its stated length, so none of it may surface as a packet.
    Bytes junk = Cat({ Bytes(13, 0xFF), HeaderBytes({}), Bytes(50, 0x11) });
    std::vector<Bytes> expected = Split(a);
    for (const Bytes& f : Split(b))
        expected.push_back(f);
    EXPECT_EQ(Parse(Cat({ a, junk, b }), 7).packets, expected);

    Bytes stream = Frames(8);
    std::vector<Bytes> all = Split(stream);
    // Starts 100 bytes into frame index 2, so the first whole frame it can give is index 3.
    Bytes fromMiddle(stream.begin() + 2 * 417 + 100, stream.end());
    EXPECT_EQ(Parse(fromMiddle, 16384).packets, std::vector<Bytes>(all.begin() + 3, all.end()));
}

TEST(Mp3StreamParser, DiscontinuityDropsThePartialFrame)
{
    Bytes stream = Frames(10);
    std::vector<Bytes> all = Split(stream);
    ParsedStream parsed;
    platform::AudioFileStreamID s = nullptr;
    ASSERT_EQ(platform::AudioFileStreamOpen(
                  &parsed, OnProperty, OnPackets, platform::AudioFileMP3Type, &s),
        0);
    // Three frames and half of the fourth, then a jump to frame seven.
    platform::AudioFileStreamParseBytes(s, 3 * 417 + 200, stream.data(), 0);
    // Resumes at frame index 6; with the discontinuity flag, the 200 bytes held from frame index 3
    // are dropped rather than joined to these.
    platform::AudioFileStreamParseBytes(
        s, 4 * 417, stream.data() + 6 * 417, platform::AudioFileStreamParseFlagDiscontinuity);
    platform::AudioFileStreamClose(s);

    std::vector<Bytes> expected(all.begin(), all.begin() + 3);
    expected.insert(expected.end(), all.begin() + 6, all.end());
    EXPECT_EQ(parsed.packets, expected);
    // The jump must not make the parser announce readiness a second time.
    EXPECT_EQ(std::count(parsed.properties.begin(), parsed.properties.end(),
                  platform::AudioFileStreamPropertyReadyToProducePackets),
        1);
}

TEST(Mp3StreamParser, TruncatedLastFrameIsHeldBack)
{
    Bytes stream = Frames(6);
    std::vector<Bytes> all = Split(stream);
    // Cuts 200 bytes off the last frame, which must be held back rather than emitted short.
    stream.resize(stream.size() - 200);
    EXPECT_EQ(Parse(stream, 7).packets, std::vector<Bytes>(all.begin(), all.end() - 1));
}

TEST(Mp3StreamParser, MalformedInputYieldsNoPackets)
{
    // A fixed seed keeps the noise the same on every run.
    std::mt19937 random(7);
    Bytes noise(1 << 20);
    for (auto& b : noise)
        b = std::uint8_t(random());
    Bytes syncs(1 << 16, 0xFF);
    Bytes hugeTags;
    // Each of these 200 headers claims the largest size four 7-bit bytes can hold, with the footer
    // flag set.
    for (int i = 0; i < 200; ++i)
        hugeTags = Cat({ hugeTags, Bytes { 'I', 'D', '3', 4, 0, 0x10, 0x7F, 0x7F, 0x7F, 0x7F } });
    // An APE identifier followed by 0xFF fields, with fake-frame bytes after it.
    Bytes badApe = Cat({ Text("APETAGEX"), Bytes(24, 0xFF), FakeFrames(1) });
    Bytes spacedHeaders;
    // Real headers 104 bytes apart, not the 417 their header states, so no header is confirmed by
    // the next.
    for (int i = 0; i < 500; ++i)
        spacedHeaders = Cat({ spacedHeaders, HeaderBytes({}), Bytes(100, 0) });
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "random bytes", noise },
        { "all sync bits", syncs },
        { "ID3 headers claiming huge tags", hugeTags },
        { "APE header with a huge size", badApe },
        { "headers at the wrong spacing", spacedHeaders },
        { "one lone frame", MakeFrame({}) },
        { "empty", {} },
    };
    for (const Case& c : cases)
        for (std::size_t chunk : { 1, 16384 }) {
            // Byte-by-byte feeding is skipped only for the 1 MiB noise case.
            if (chunk == 1 && c.bytes.size() > 100000)
                continue;
            ParsedStream parsed = Parse(c.bytes, chunk);
            EXPECT_TRUE(parsed.packets.empty()) << c.name;
            EXPECT_FALSE(parsed.badDescription) << c.name;
        }
}

TEST(AudioFileStream, PropertiesBeforeAndAfterTheFormatIsKnown)
{
    ParsedStream parsed;
    platform::AudioFileStreamID s = nullptr;
    // Only the MP3 file type opens; the failed open comes first and does not affect the later one.
    EXPECT_EQ(platform::AudioFileStreamOpen(
                  &parsed, OnProperty, OnPackets, platform::FourCharCode("WAVE"), &s),
        platform::AudioStatusUnsupportedFormat);
    ASSERT_EQ(platform::AudioFileStreamOpen(
                  &parsed, OnProperty, OnPackets, platform::AudioFileMP3Type, &s),
        0);

    std::uint32_t size = 0;
    // The data format is not ready until enough frames have been parsed to fix it.
    EXPECT_EQ(platform::AudioFileStreamGetPropertyInfo(
                  s, platform::AudioFileStreamPropertyDataFormat, &size, nullptr),
        platform::AudioStatusPropertyNotReady);
    Bytes frames = Frames(3);
    platform::AudioFileStreamParseBytes(s, std::uint32_t(frames.size()), frames.data(), 0);

    bool writable = true;
    EXPECT_EQ(platform::AudioFileStreamGetPropertyInfo(
                  s, platform::AudioFileStreamPropertyDataFormat, &size, &writable),
        0);
    EXPECT_EQ(size, 40u);
    EXPECT_FALSE(writable);
    EXPECT_EQ(platform::AudioFileStreamGetPropertyInfo(
                  s, platform::AudioFileStreamPropertyMagicCookieData, &size, nullptr),
        0);
    EXPECT_EQ(size, 0u);
    std::uint32_t wrongSize = 12;
    platform::AudioStreamBasicDescription format;
    // A size of 12 bytes does not match the format structure, so the call is refused.
    EXPECT_EQ(platform::AudioFileStreamGetProperty(
                  s, platform::AudioFileStreamPropertyDataFormat, &wrongSize, &format),
        platform::AudioStatusBadPropertySize);
    EXPECT_EQ(
        platform::AudioFileStreamGetPropertyInfo(s, platform::FourCharCode("abcd"), &size, nullptr),
        platform::AudioStatusUnknownProperty);
    platform::AudioFileStreamClose(s);
}
