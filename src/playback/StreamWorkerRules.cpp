#include "playback/StreamWorkerRules.h"

#include "core/ByteSize.h"

#include <algorithm>
#include <cctype>

std::int64_t CacheStartByte(float progress, std::int64_t size)
{
    if (size <= 0)
        return 0;
    double at = double(progress) * double(size);
    if (!(at > 0)) // NaN too
        return 0;
    if (at >= double(size))
        return size;
    return std::clamp(std::int64_t(at), std::int64_t(0), size);
}

bool FeedsCachedChunk(std::int64_t startByte, std::int64_t totalRead)
{
    return startByte - totalRead <= StreamChunkBytes;
}

int DownloadPercent(std::int64_t received, std::int64_t rangeStart, std::int64_t announcedLength)
{
    double whole = double(rangeStart) + double(announcedLength);
    if (!(whole > 0))
        return received > 0 ? 100 : 0;
    // One rounding only, so a whole percentage comes out whole.
    double percent = double(received) * 100.0 / whole;
    if (!(percent > 0))
        return 0;
    return percent >= 100.0 ? 100 : int(percent);
}

std::string DownloadStatusText(std::int64_t received, std::optional<int> percent)
{
    std::string text = FormatByteSize(received);
    if (percent) {
        text += ProgressOpen;
        text += std::to_string(*percent);
        text += ProgressClose;
    }
    return text;
}

std::string CachedStatusText(std::int64_t size)
{
    return FormatByteSize(size) + std::string(CachedSizeSuffix);
}

StreamBodyPlan PlanStreamBody(int status, std::int64_t firstByteOffset, std::int64_t received)
{
    if (status >= 400)
        return {};
    if (status == 206) {
        if (firstByteOffset != received)
            return {};
        return { true, 0, firstByteOffset };
    }
    return { true, received, 0 };
}

std::optional<std::int64_t> KnownTrackLength(std::optional<std::int64_t> totalSize,
    std::optional<std::int64_t> contentLength, std::int64_t rangeStart)
{
    if (totalSize)
        return totalSize;
    if (contentLength)
        return rangeStart + *contentLength;
    return std::nullopt;
}

bool IsTextContentType(std::string_view contentType)
{
    std::string type;
    for (char c : contentType.substr(0, contentType.find(';')))
        if (c != ' ' && c != '\t')
            type += char(std::tolower(static_cast<unsigned char>(c)));
    auto slash = type.find('/');
    std::string_view major = std::string_view(type).substr(0, slash);
    std::string_view minor = slash == std::string::npos ? std::string_view()
                                                        : std::string_view(type).substr(slash + 1);
    return major == "text" || minor == "xml" || minor == "html" || minor.ends_with("+xml");
}

namespace {

constexpr std::size_t Id3v2HeaderBytes = 10;
constexpr std::size_t Id3v1Bytes = 128;
constexpr std::size_t ApeFooterBytes = 32;
constexpr std::size_t LyricsMarkerBytes = 9; // LYRICSEND, LYRICS200
constexpr std::size_t LyricsSizeDigits = 6;
constexpr std::size_t Lyrics1MaxBytes = 5100;
constexpr std::string_view LyricsBegin = "LYRICSBEGIN";

std::uint32_t ReadLittle32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

bool BytesAre(const std::uint8_t* p, std::string_view text)
{
    return std::equal(text.begin(), text.end(), p,
        [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The length of the ID3v2 tag at p (10 bytes there), or nothing when it is none.
std::optional<std::uint64_t> Id3v2Bytes(const std::uint8_t* p)
{
    if (!BytesAre(p, "ID3") || p[3] == 0xFF || p[4] == 0xFF || (p[6] | p[7] | p[8] | p[9]) >= 0x80)
        return std::nullopt;
    std::uint64_t body = (std::uint64_t(p[6]) << 21) | (std::uint64_t(p[7]) << 14)
        | (std::uint64_t(p[8]) << 7) | p[9];
    bool footer = (p[5] & 0x10) != 0;
    return Id3v2HeaderBytes + body + (footer ? Id3v2HeaderBytes : 0);
}

// The length of the tag that ends at `end` of the bytes: ID3v1, an APE footer (with the items and
// header it counts), Lyrics3 v2 or v1; 0 when none ends there.
std::size_t EndTagBytes(const std::uint8_t* bytes, std::size_t end)
{
    const std::uint8_t* tail = bytes + end;
    if (end >= Id3v1Bytes && BytesAre(tail - Id3v1Bytes, "TAG"))
        return Id3v1Bytes;
    if (end >= ApeFooterBytes && BytesAre(tail - ApeFooterBytes, "APETAGEX")) {
        const std::uint8_t* footer = tail - ApeFooterBytes;
        bool hasHeader = (ReadLittle32(footer + 20) & (1u << 31)) != 0;
        std::uint64_t total = std::uint64_t(ReadLittle32(footer + 12)) + (hasHeader ? 32 : 0);
        return total >= ApeFooterBytes && total <= end ? std::size_t(total) : 0;
    }
    if (end >= LyricsMarkerBytes && BytesAre(tail - LyricsMarkerBytes, "LYRICS200")) {
        std::size_t sizeAt = LyricsMarkerBytes + LyricsSizeDigits;
        if (end < sizeAt)
            return 0;
        std::size_t size = 0;
        for (const std::uint8_t* d = tail - sizeAt; d < tail - LyricsMarkerBytes; ++d) {
            if (*d < '0' || *d > '9')
                return 0;
            size = size * 10 + std::size_t(*d - '0');
        }
        std::size_t total = size + sizeAt;
        if (total > end || size < LyricsBegin.size() || !BytesAre(tail - total, LyricsBegin))
            return 0;
        return total;
    }
    if (end >= LyricsMarkerBytes && BytesAre(tail - LyricsMarkerBytes, "LYRICSEND")) {
        std::size_t longest = LyricsBegin.size() + Lyrics1MaxBytes + LyricsMarkerBytes;
        for (std::size_t total = LyricsBegin.size() + LyricsMarkerBytes;
             total <= std::min(end, longest); ++total)
            if (BytesAre(tail - total, LyricsBegin))
                return total;
    }
    return 0;
}

} // namespace

void Mp3BodyCheck::Add(const std::uint8_t* data, std::size_t size)
{
    if (phase == Phase::Refused)
        return;
    // Frames and tags are passed over without being held.
    if (phase != Phase::Trailer && pos == held.size() && skip > 0) {
        std::size_t n = std::size_t(std::min<std::uint64_t>(skip, size));
        data += n;
        size -= n;
        skip -= n;
    }
    held.insert(held.end(), data, data + size);
    Scan();
    if (phase == Phase::Trailer && held.size() > MaxTrailerBytes)
        phase = Phase::Refused;
    if (phase == Phase::Refused) {
        held.clear();
        held.shrink_to_fit();
        pos = 0;
    } else if (phase != Phase::Trailer) {
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(pos));
        pos = 0;
    }
}

void Mp3BodyCheck::Scan()
{
    while (phase == Phase::Leading || phase == Phase::Frames) {
        if (skip > 0) {
            std::size_t n = std::size_t(std::min<std::uint64_t>(skip, held.size() - pos));
            pos += n;
            skip -= n;
            if (skip > 0)
                return;
        }
        std::size_t avail = held.size() - pos;
        const std::uint8_t* p = held.data() + pos;
        if (phase == Phase::Frames) {
            if (avail < 4)
                return;
            auto header = platform::Mp3FrameHeader::Parse(p);
            if (!header || !header->SameStreamAs(*format)) {
                phase = Phase::Trailer;
                held.erase(held.begin(), held.begin() + std::ptrdiff_t(pos));
                pos = 0;
                return;
            }
            skip = header->frameBytes;
            continue;
        }
        if (avail == 0)
            return;
        if (p[0] == 0) {
            ++pos;
            continue;
        }
        if (p[0] == 'I') {
            if (avail < Id3v2HeaderBytes)
                return;
            if (auto tag = Id3v2Bytes(p)) {
                skip = *tag;
                continue;
            }
        }
        if (avail < 4)
            return;
        // The first frame counts once the next one follows it.
        auto header = platform::Mp3FrameHeader::Parse(p);
        if (!header) {
            phase = Phase::Refused;
            return;
        }
        if (avail < header->frameBytes + 4)
            return;
        auto next = platform::Mp3FrameHeader::Parse(p + header->frameBytes);
        if (!next || !next->SameStreamAs(*header)) {
            phase = Phase::Refused;
            return;
        }
        format = header;
        phase = Phase::Frames;
    }
}

bool Mp3BodyCheck::TrailerIsTagsAndPadding() const
{
    std::size_t end = held.size();
    while (std::size_t tag = EndTagBytes(held.data(), end))
        end -= tag;
    return std::all_of(held.begin(), held.begin() + std::ptrdiff_t(end),
        [](std::uint8_t b) { return b == 0 || b == 0xFF; });
}

bool Mp3BodyCheck::IsMp3File() const
{
    switch (phase) {
    case Phase::Frames:
        // Whatever is left of the last frame, however little of it came.
        return true;
    case Phase::Trailer:
        return TrailerIsTagsAndPadding();
    case Phase::Leading:
    case Phase::Refused:
        return false;
    }
    return false;
}
