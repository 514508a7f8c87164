#pragma once

#include "platform/audio/AudioTypes.h"
#include "platform/audio/Mp3FrameHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// Splits an MP3 byte stream, given in chunks of any size, into frames (packets). Tags (ID3v2 with
// or without footer, ID3v1, APE) are skipped. A frame found while searching counts only when the
// header right after it, or a tag that ends the audio, confirms it, so tag payloads, pictures and
// junk between frames yield no packets; the stream is then followed frame by frame until a
// header does not fit. Frames that describe the stream (Xing, Info, VBRI) are not packets.
//
// Once the first frame is confirmed, FormatKnown is called once; from then on only frames of the
// same version, layer and sample rate are accepted. Packets are handed out in batches, from the
// parser's own memory, valid only during the call. Callbacks run on the thread that calls Parse,
// inside the call. One parser is used by one thread at a time. Malformed input never reads out of
// bounds, allocates or loops: at worst it yields nothing.
class Mp3StreamParser {
public:
    class Client {
    public:
        virtual void FormatKnown(const Mp3FrameHeader& format) = 0;
        virtual void Packets(const std::uint8_t* data, std::uint32_t byteCount,
            std::uint32_t packetCount, const AudioStreamPacketDescription* descriptions)
            = 0;

    protected:
        ~Client() = default;
    };

    explicit Mp3StreamParser(Client& client);
    Mp3StreamParser(const Mp3StreamParser&) = delete;
    Mp3StreamParser& operator=(const Mp3StreamParser&) = delete;

    // discontinuity: the bytes do not follow the previous ones; whatever partial frame or tag was
    // held is dropped and the next frame must be found again.
    void Parse(const std::uint8_t* data, std::size_t size, bool discontinuity);

    const std::optional<Mp3FrameHeader>& Format() const { return format; }

    // Bytes passed over while searching for a frame: neither a frame nor a tag.
    std::uint64_t SkippedBytes() const { return skipped; }
    // Bytes of a frame or tag begun but not yet whole, held or still to come.
    std::uint64_t PendingBytes() const { return (fill - pos) + skip; }

    // Bytes held between calls. Large enough for many frames, so a chunk is parsed in few slices.
    static constexpr std::size_t BufferBytes = 64 * 1024;
    static constexpr std::size_t MaxBatchPackets = 256;

private:
    enum class TagCheck { None, NeedMore, Skip };

    void Scan();
    TagCheck CheckTag(const std::uint8_t* p, std::size_t avail, bool atFrameBoundary,
        std::uint64_t& tagBytes) const;
    static bool StartsTag(const std::uint8_t* p);
    void TakeFrame(const Mp3FrameHeader& header);
    void FlushBatch();

    Client& client;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::unique_ptr<AudioStreamPacketDescription[]> batch;
    std::size_t fill = 0; // bytes held in buffer
    std::size_t pos = 0; // first byte not yet consumed
    std::uint64_t skip = 0; // bytes of a tag still to pass over, possibly beyond what is held
    bool locked = false; // following frame by frame
    std::uint64_t skipped = 0; // bytes that were neither frame nor tag
    std::optional<Mp3FrameHeader> format; // the first confirmed frame's header
    std::size_t batchStart = 0; // buffer offset the batch's descriptions count from
    std::size_t batchEnd = 0;
    std::uint32_t batchCount = 0;
};

} // namespace platform
