#pragma once

// The rules of the stream worker that need no player, file or connection: the buffer label
// texts, where feeding a cached file begins, and which answers of the server a download may use.
// Pure; any thread.

#include "platform/audio/Mp3StreamParser.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Around the percentage of a download in its buffer label, and after the size of a cached track.
inline constexpr std::string_view ProgressOpen = " (";
inline constexpr std::string_view ProgressClose = "%)";
inline constexpr std::string_view CachedSizeSuffix = " cached";

// One read of the cache file or of the network.
inline constexpr int StreamChunkBytes = 16384;
// The end of the range every stream request asks for.
inline constexpr std::int64_t StreamRangeLast = 999'999'999;
inline constexpr int StreamAttempts = 3;
// A download that yields less than this is no playable track.
inline constexpr std::int64_t ShortTrackBytes = 8192;

inline constexpr std::chrono::milliseconds StreamRequestTimeout { 60'000 };
inline constexpr std::chrono::milliseconds StreamReadTimeout { 10'000 };
inline constexpr std::chrono::milliseconds RetryDelay { 2'000 };
inline constexpr std::chrono::milliseconds ShortTrackDelay { 5'000 };
inline constexpr std::chrono::milliseconds HeldPollInterval { 2'500 };
inline constexpr std::chrono::milliseconds FedCompletelyDelay { 8'000 };
inline constexpr std::chrono::milliseconds PrefetchCheckInterval { 10'000 };

// The byte of a cached file of `size` bytes at the start fraction, in 64 bits and within the
// file: a fraction below 0 (or not a number) is its start, one above 1 its end.
std::int64_t CacheStartByte(float progress, std::int64_t size);

// Whether the chunk after which `totalRead` bytes of the file have been read is fed, for a start
// at `startByte`: the chunks ending more than one chunk before the start are skipped, so feeding
// begins a little before it and the parser finds a frame boundary by itself.
bool FeedsCachedChunk(std::int64_t startByte, std::int64_t totalRead);

// The percentage of a download: received over the whole track as this response announces it
// (its first byte's offset plus its length), a whole number within 0..100.
int DownloadPercent(std::int64_t received, std::int64_t rangeStart, std::int64_t announcedLength);

// The buffer label while downloading: the received size, and the percentage when the response
// announced its length.
std::string DownloadStatusText(std::int64_t received, std::optional<int> percent);
// The buffer label of a track that is whole in the cache.
std::string CachedStatusText(std::int64_t size);

// What a download makes of one response of the server, given the bytes it already has.
struct StreamBodyPlan {
    bool usable = false; // false: a failed attempt, nothing of it is fed or written
    std::int64_t skip = 0; // leading body bytes that were received before (a resume answered 200)
    std::int64_t rangeStart = 0; // offset in the track of the body's first byte
};
// A status of 400 or above is a failed attempt, and so is a 206 whose range does not start at the
// bytes already received. Any other answer is the whole track from its start, of which the bytes
// already received are skipped.
StreamBodyPlan PlanStreamBody(int status, std::int64_t firstByteOffset, std::int64_t received);

// The length of the whole track when the response tells it: the Content-Range total, else the
// body's offset plus its announced length.
std::optional<std::int64_t> KnownTrackLength(std::optional<std::int64_t> totalSize,
    std::optional<std::int64_t> contentLength, std::int64_t rangeStart);

// Text, XML and HTML bodies are the server's words (an error page, a failed reply), never a
// track: they are not cached.
bool IsTextContentType(std::string_view contentType);

// Whether a body is an MP3 file and nothing else: every byte belongs to a frame or to a tag the
// stream parser passes over (ID3v2, ID3v1, APE). Only such a body becomes a cache file, so junk
// or a page the server sent in place of (part of) a track is never replayed from the cache.
class Mp3BodyCheck final : platform::Mp3StreamParser::Client {
public:
    Mp3BodyCheck();
    // The next bytes of the body, in order.
    void Add(const std::uint8_t* data, std::size_t size);
    // Frames were found, nothing was passed over, and the last frame or tag is whole.
    bool OnlyFramesAndTags() const;

private:
    void FormatKnown(const platform::Mp3FrameHeader&) override { }
    void Packets(const std::uint8_t*, std::uint32_t, std::uint32_t,
        const platform::AudioStreamPacketDescription*) override
    {
    }

    platform::Mp3StreamParser parser;
};
