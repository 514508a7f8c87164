/*
 * Splits a byte stream into MPEG audio frames for a client. Parse copies input into a fixed
 * buffer, and Scan skips tags and looks for a header confirmed by a matching header or tag one
 * frame later. Scan then takes frames in sequence while each matches the first format found.
 * TakeFrame collects audio frames into packet descriptions, which FlushBatch delivers as one
 * contiguous block. Parse leaves the batch empty each round, so no buffer offsets are held across
 * compaction.
 */
#include "platform/audio/Mp3StreamParser.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

    constexpr std::size_t Id3v2HeaderBytes = 10;
    constexpr std::size_t Id3v1Bytes = 128;
    constexpr std::size_t ApeHeaderBytes = 32;

    std::uint32_t ReadLittle32(const std::uint8_t* p)
    {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
            | (std::uint32_t(p[3]) << 24);
    }

} // namespace

Mp3StreamParser::Mp3StreamParser(Client& client)
    : client(client)
    , buffer(std::make_unique<std::uint8_t[]>(BufferBytes))
    , batch(std::make_unique<AudioStreamPacketDescription[]>(MaxBatchPackets))
{
}

void Mp3StreamParser::Parse(const std::uint8_t* data, std::size_t size, bool discontinuity)
{
    // A discontinuity drops buffered bytes, any pending tag skip and the lock, but keeps the known
    // format, so later frames must still match it.
    if (discontinuity) {
        fill = pos = 0;
        skip = 0;
        locked = false;
    }
    while (size > 0) {
        // Keep what is not consumed at the front once it no longer leaves room for new bytes.
        if (fill == BufferBytes || pos > BufferBytes / 2) {
            std::memmove(buffer.get(), buffer.get() + pos, fill - pos);
            fill -= pos;
            pos = 0;
        }
        std::size_t n = std::min(size, BufferBytes - fill);
        std::memcpy(buffer.get() + fill, data, n);
        fill += n;
        data += n;
        size -= n;
        Scan();
        FlushBatch();
    }
}

bool Mp3StreamParser::StartsTag(const std::uint8_t* p)
{
    return std::memcmp(p, "ID3", 3) == 0 || std::memcmp(p, "TAG", 3) == 0
        || std::memcmp(p, "APET", 4) == 0;
}

Mp3StreamParser::TagCheck Mp3StreamParser::CheckTag(
    const std::uint8_t* p, std::size_t avail, bool atFrameBoundary, std::uint64_t& tagBytes) const
{
    if (p[0] == 'I' && p[1] == 'D' && p[2] == '3') {
        if (avail < Id3v2HeaderBytes)
            return TagCheck::NeedMore;
        // The size bytes must each have the top bit clear and carry 7 bits apiece. For example,
        // 0,0,2,1 gives 257 body bytes and a 267-byte tag, or 277 with the footer flag.
        bool sizeOk = (p[6] | p[7] | p[8] | p[9]) < 0x80;
        if (p[3] == 0xFF || p[4] == 0xFF || !sizeOk)
            return TagCheck::None;
        std::uint64_t body = (std::uint64_t(p[6]) << 21) | (std::uint64_t(p[7]) << 14)
            | (std::uint64_t(p[8]) << 7) | p[9];
        bool footer = (p[5] & 0x10) != 0;
        tagBytes = Id3v2HeaderBytes + body + (footer ? Id3v2HeaderBytes : 0);
        return TagCheck::Skip;
    }
    if (p[0] == 'A' && p[1] == 'P' && p[2] == 'E' && p[3] == 'T') {
        if (avail < ApeHeaderBytes)
            return TagCheck::NeedMore;
        if (std::memcmp(p, "APETAGEX", 8) != 0)
            return TagCheck::None;
        std::uint32_t size = ReadLittle32(p + 12);
        std::uint32_t flags = ReadLittle32(p + 20);
        bool isHeader = (flags & (1u << 29)) != 0;
        // A header counts the items and the footer that follow it; a footer comes after them.
        tagBytes = isHeader ? ApeHeaderBytes + std::uint64_t(size) : ApeHeaderBytes;
        return TagCheck::Skip;
    }
    // Three letters are too common in frame data to mean a tag anywhere but between frames.
    if (atFrameBoundary && p[0] == 'T' && p[1] == 'A' && p[2] == 'G') {
        tagBytes = Id3v1Bytes;
        return TagCheck::Skip;
    }
    return TagCheck::None;
}

void Mp3StreamParser::Scan()
{
    while (true) {
        if (skip > 0) {
            // A tag can be longer than what is buffered, so skip carries the remainder into later
            // Parse calls.
            std::size_t n = std::size_t(std::min<std::uint64_t>(skip, fill - pos));
            pos += n;
            skip -= n;
            if (skip > 0)
                return;
        }
        std::size_t avail = fill - pos;
        if (avail < 4)
            return;
        const std::uint8_t* p = buffer.get() + pos;

        std::uint64_t tagBytes = 0;
        // TAG is recognised only while locked, that is, right after a complete frame.
        switch (CheckTag(p, avail, locked, tagBytes)) {
        case TagCheck::NeedMore:
            return;
        case TagCheck::Skip:
            skip = tagBytes;
            continue;
        case TagCheck::None:
            break;
        }

        std::optional<Mp3FrameHeader> header = Mp3FrameHeader::Parse(p);
        bool fits = header && (!format || header->SameStreamAs(*format));
        if (locked) {
            if (fits) {
                if (avail < header->frameBytes)
                    return;
                TakeFrame(*header);
                continue;
            }
            // A header that no longer fits the stream drops the lock, and the bytes are searched
            // again one at a time.
            locked = false;
        }
        if (fits) {
            if (avail < header->frameBytes + 4)
                return;
            const std::uint8_t* next = p + header->frameBytes;
            std::optional<Mp3FrameHeader> nextHeader = Mp3FrameHeader::Parse(next);
            // A candidate is confirmed only when a same-stream header or a tag starts exactly one
            // frame later, which needs frameBytes + 4 bytes buffered.
            if ((nextHeader && nextHeader->SameStreamAs(*header)) || StartsTag(next)) {
                locked = true;
                continue;
            }
        }
        ++pos;
        ++skipped;
    }
}

void Mp3StreamParser::TakeFrame(const Mp3FrameHeader& header)
{
    const std::uint8_t* frame = buffer.get() + pos;
    if (!format) {
        format = header;
        client.FormatKnown(header);
    }
    if (!IsInfoFrame(header, frame)) {
        // A full batch is delivered first, so batch never exceeds MaxBatchPackets entries.
        if (batchCount == MaxBatchPackets)
            FlushBatch();
        if (batchCount == 0)
            batchStart = pos;
        // Offsets are relative to the first frame in the batch. An Info frame taken between two
        // audio frames gets no description, though its bytes lie inside the delivered block.
        batch[batchCount++]
            = AudioStreamPacketDescription { std::int64_t(pos - batchStart), 0, header.frameBytes };
        batchEnd = pos + header.frameBytes;
    }
    pos += header.frameBytes;
}

void Mp3StreamParser::FlushBatch()
{
    if (batchCount == 0)
        return;
    std::uint32_t count = batchCount;
    batchCount = 0;
    client.Packets(
        buffer.get() + batchStart, std::uint32_t(batchEnd - batchStart), count, batch.get());
}

} // namespace platform
