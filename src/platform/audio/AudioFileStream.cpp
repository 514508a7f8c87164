/*
 * Implements the file stream parser API on top of Mp3StreamParser. Each open handle is a heap
 * AudioFileStream that serves as the parser's client. ParseBytes feeds the parser, and its
 * FormatKnown and Packets callbacks fill the stored format and forward to the caller's listener
 * and packets procs with the caller's clientData. The property calls read only the state those
 * callbacks set, and Close deletes the handle.
 */
#include "platform/audio/AudioFileStream.h"

#include "platform/audio/Mp3StreamParser.h"

#include <cstring>

namespace platform {

struct AudioFileStream final : Mp3StreamParser::Client {
    AudioFileStream(void* clientData, AudioFileStreamPropertyListenerProc listener,
        AudioFileStreamPacketsProc packets)
        : clientData(clientData)
        , listener(listener)
        , packets(packets)
        , parser(*this)
    {
    }

    void FormatKnown(const Mp3FrameHeader& header) override
    {
        format.sampleRate = header.sampleRate;
        // Any layer other than 1 or 2 is reported as Layer 3.
        format.formatId = header.layer == 1 ? AudioFormatMPEGLayer1
            : header.layer == 2             ? AudioFormatMPEGLayer2
                                            : AudioFormatMPEGLayer3;
        format.framesPerPacket = header.samplesPerFrame;
        format.channelsPerFrame = std::uint32_t(header.channels);
        // Each flag is set before its listener call, so a listener that reads the property from
        // inside the callback gets it, rather than AudioStatusPropertyNotReady or a ready value of
        // 0.
        formatKnown = true;
        listener(clientData, this, AudioFileStreamPropertyDataFormat);
        ready = true;
        listener(clientData, this, AudioFileStreamPropertyReadyToProducePackets);
    }

    void Packets(const std::uint8_t* data, std::uint32_t byteCount, std::uint32_t packetCount,
        const AudioStreamPacketDescription* descriptions) override
    {
        // Only reorders the arguments into the caller's proc order; data is passed through as the
        // same pointer.
        packets(clientData, byteCount, packetCount, data, descriptions);
    }

    void* clientData;
    AudioFileStreamPropertyListenerProc listener;
    AudioFileStreamPacketsProc packets;
    Mp3StreamParser parser;
    AudioStreamBasicDescription format;
    bool formatKnown = false;
    bool ready = false;
};

AudioStatus AudioFileStreamOpen(void* clientData,
    AudioFileStreamPropertyListenerProc propertyListener, AudioFileStreamPacketsProc packets,
    std::uint32_t fileTypeHint, AudioFileStreamID* outStream)
{
    if (!outStream || !propertyListener || !packets)
        return AudioStatusInvalidArgument;
    *outStream = nullptr;
    // outStream has already been cleared, so this failure leaves it null.
    if (fileTypeHint != 0 && fileTypeHint != AudioFileMP3Type)
        return AudioStatusUnsupportedFormat;
    *outStream = new AudioFileStream(clientData, propertyListener, packets);
    return AudioStatusOk;
}

AudioStatus AudioFileStreamParseBytes(
    AudioFileStreamID stream, std::uint32_t byteCount, const void* data, std::uint32_t flags)
{
    if (!stream)
        return AudioStatusInvalidHandle;
    // Zero bytes with null data pass through to the parser.
    if (!data && byteCount > 0)
        return AudioStatusInvalidArgument;
    stream->parser.Parse(static_cast<const std::uint8_t*>(data), byteCount,
        (flags & AudioFileStreamParseFlagDiscontinuity) != 0);
    return AudioStatusOk;
}

AudioStatus AudioFileStreamGetPropertyInfo(
    AudioFileStreamID stream, AudioPropertyId property, std::uint32_t* outSize, bool* outWritable)
{
    if (!stream)
        return AudioStatusInvalidHandle;
    std::uint32_t size = 0;
    switch (property) {
    case AudioFileStreamPropertyDataFormat:
        if (!stream->formatKnown)
            return AudioStatusPropertyNotReady;
        size = sizeof(AudioStreamBasicDescription);
        break;
    case AudioFileStreamPropertyReadyToProducePackets:
        // Known even before the first frame, when it reads as 0.
        size = sizeof(std::uint32_t);
        break;
    case AudioFileStreamPropertyMagicCookieData:
        size = 0;
        break;
    default:
        return AudioStatusUnknownProperty;
    }
    if (outSize)
        *outSize = size;
    if (outWritable)
        *outWritable = false;
    return AudioStatusOk;
}

AudioStatus AudioFileStreamGetProperty(
    AudioFileStreamID stream, AudioPropertyId property, std::uint32_t* ioSize, void* outData)
{
    std::uint32_t size = 0;
    if (AudioStatus status = AudioFileStreamGetPropertyInfo(stream, property, &size, nullptr);
        status != AudioStatusOk)
        return status;
    // The size must match exactly. DataFormat needs sizeof(AudioStreamBasicDescription) and ready
    // needs 4. The magic cookie needs an *ioSize of 0, accepts a null outData and copies nothing.
    if (!ioSize || *ioSize != size || (size > 0 && !outData))
        return AudioStatusBadPropertySize;
    if (property == AudioFileStreamPropertyDataFormat) {
        std::memcpy(outData, &stream->format, sizeof stream->format);
    } else if (property == AudioFileStreamPropertyReadyToProducePackets) {
        std::uint32_t ready = stream->ready ? 1 : 0;
        std::memcpy(outData, &ready, sizeof ready);
    }
    return AudioStatusOk;
}

AudioStatus AudioFileStreamClose(AudioFileStreamID stream)
{
    if (!stream)
        return AudioStatusInvalidHandle;
    // The handle must not be used after this.
    delete stream;
    return AudioStatusOk;
}

} // namespace platform
