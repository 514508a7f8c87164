#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Failure.h"
#include "platform/net/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class HttpTransfer;

// The response of an HttpRequest: its head and a pull-based body stream. The body is pulled
// from the network only as Read asks for it; while the caller does not read, the transfer is
// paused and the TCP window holds the server back, so at most a few receive blocks are buffered.
//
// Owned and used by one thread at a time (the one that reads drives the transfer). Move-only.
class HttpResponse {
public:
    // The read time-out of a new response.
    static constexpr std::chrono::milliseconds DefaultReadTimeout { 60'000 };

    explicit HttpResponse(std::unique_ptr<HttpTransfer> transfer);
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse();

    int StatusCode() const;
    // The Content-Type header's value, empty when absent.
    const std::string& ContentType() const;
    // The announced body length (Content-Length), none when the server announced none.
    std::optional<std::int64_t> ContentLength() const;
    // Offset in the whole resource of the body's first byte: the Content-Range start of a 206,
    // else 0.
    std::int64_t FirstByteOffset() const;
    // Size of the whole resource when the server names it (Content-Range total of a 206, the
    // length of a 200), else none.
    std::optional<std::int64_t> TotalSize() const;
    // The ETag and Last-Modified headers' values as sent, empty when absent: what tells whether
    // two answers are of the same version of a resource.
    const std::string& EntityTag() const;
    const std::string& LastModified() const;

    // Longest wait for the next body bytes in Read (program time).
    void SetReadTimeout(Clock::duration timeout);
    // The instant by which the whole body must have arrived; Read fails (Timeout) at it however
    // steadily bytes come in.
    void SetDeadline(Clock::time_point deadline);
    // From now on, over every span of this length at least minimumBytes must arrive, or Read
    // fails (Timeout). Meant for bodies read whole: bytes are counted as they are read.
    void SetMinimumProgress(Clock::duration span, std::size_t minimumBytes);

    // Copies up to capacity body bytes into buffer and returns how many; 0 only at the end of
    // the body. Blocks until at least one byte arrived. Throws a Failure: Timeout when nothing
    // arrived within the read time-out or the deadline passed, Network when the connection broke
    // or the body was cut short, Cancelled once the request's abandon signal is set,
    // InvalidOperation after Close.
    std::size_t Read(void* buffer, std::size_t capacity);

    // Ends the transfer and frees its connection (an unfinished one is closed, not pooled).
    // Cheap at any point; a second Close does nothing.
    void Close();

private:
    std::unique_ptr<HttpTransfer> transfer;
};

// A status of 400 or above, for requests that asked for it (kind Network).
class HttpStatusFailure : public Failure {
public:
    HttpStatusFailure(int status, const std::string& text);
    int Status() const { return status; }

private:
    int status;
};

// Reads the rest of the body into memory. Throws a Failure (Format) as soon as the body would
// exceed limit bytes, and the failures of Read. Closes the response on every path.
std::string ReadWholeBody(HttpResponse& response, std::size_t limit);

// Sends the request with failing error statuses and reads its whole body (see ReadWholeBody);
// used for XML replies and cover images. The body fails (Timeout) once less than
// MinimumProgressBytes arrived over a span of the request's time-out, and in any case at
// WholeBodyTimeouts times that time-out after sending: a slow but steady link still delivers a
// long reply, while a server that trickles it can't hold the caller much past its time-out.
std::string LoadBody(const HttpRequest& request, std::size_t limit);

} // namespace platform
