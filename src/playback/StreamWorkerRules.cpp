/*
 * Rules that a stream worker applies to a download. They pick a cache start byte from a playback
 * fraction, compute download percentages and status text, and decide from the HTTP status whether
 * a body continues what was already received. They also derive the track length, recognise text or
 * markup content types, and check that a body holds only MP3 frames and tags.
 */
#include "playback/StreamWorkerRules.h"

#include "core/ByteSize.h"

#include <algorithm>
#include <cctype>

// Scales the fraction by the size and truncates, so 0.5 of 1000 bytes gives byte 500; a size of
// zero or less, a negative fraction or NaN gives 0.
std::int64_t CacheStartByte(float progress, std::int64_t size)
{
    if (size <= 0)
        return 0;
    double at = double(progress) * double(size);
    if (!(at > 0)) // NaN too
        return 0;
    // Caps at size before the integer conversion, so an oversized product never overflows.
    if (at >= double(size))
        return size;
    return std::clamp(std::int64_t(at), std::int64_t(0), size);
}

bool FeedsCachedChunk(std::int64_t startByte, std::int64_t totalRead)
{
    // True while the start byte lies at most one chunk beyond what has been read.
    return startByte - totalRead <= StreamChunkBytes;
}

int DownloadPercent(std::int64_t received, std::int64_t rangeStart, std::int64_t announcedLength)
{
    // Measures against the whole track, so 250 bytes received with range start 0 and length 1000
    // gives 25.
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
    // A partial answer is accepted only when it begins exactly at the byte count already received.
    if (status == 206) {
        if (firstByteOffset != received)
            return {};
        return { true, 0, firstByteOffset };
    }
    return { true, received, 0 };
}

// A known total wins; otherwise range start plus content length, so 500 + 1500 gives 2000.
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
    // Drops parameters and whitespace and lowercases, so "Text/HTML; charset=utf-8" compares as
    // "text/html".
    for (char c : contentType.substr(0, contentType.find(';')))
        if (c != ' ' && c != '\t')
            type += char(std::tolower(static_cast<unsigned char>(c)));
    auto slash = type.find('/');
    std::string_view major = std::string_view(type).substr(0, slash);
    std::string_view minor = slash == std::string::npos ? std::string_view()
                                                        : std::string_view(type).substr(slash + 1);
    return major == "text" || minor == "xml" || minor == "html" || minor.ends_with("+xml");
}

Mp3BodyCheck::Mp3BodyCheck()
    : parser(*this)
{
}

void Mp3BodyCheck::Add(const std::uint8_t* data, std::size_t size)
{
    // Once anything was passed over the answer is known.
    if (parser.SkippedBytes() == 0)
        parser.Parse(data, size, false);
}

bool Mp3BodyCheck::OnlyFramesAndTags() const
{
    // True only when a format was found and no bytes were skipped or left pending.
    return parser.Format() && parser.SkippedBytes() == 0 && parser.PendingBytes() == 0;
}
