#pragma once

#include "platform/foundation/CancellationSignal.h"
#include "platform/foundation/Clock.h"
#include "platform/net/HttpLimits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class HttpResponse;

// A GET request: a value that describes what to ask for. GetResponse sends it.
//
// Failures of GetResponse (all platform::Failure):
//   Trust    - the server certificate was refused by the validation callbacks (or, with none
//              registered, was not error-free); no body byte is read.
//   Timeout  - no complete response head within the request time-out (connecting included).
//   Network  - name look-up, connection, TLS or protocol failure.
//   Network as HttpStatusFailure - status 400 or above, only when SetFailOnErrorStatus(true).
//   Cancelled - the abandon signal was set (also while its response's body is read).
// Failure texts name the host and path, never the query (it carries credentials).
//
// A request may be used from any thread; the response it returns is driven by the thread that
// reads it.
class HttpRequest {
public:
    explicit HttpRequest(std::string url);

    const std::string& Url() const { return url; }

    // Asks for bytes first..last (inclusive) with "Range: bytes=first-last", or "first-" when
    // last is none. The server may ignore it and answer 200 with the whole body.
    void SetRange(std::int64_t first, std::optional<std::int64_t> last = std::nullopt);
    std::optional<std::int64_t> RangeFirst() const { return rangeFirst; }
    std::optional<std::int64_t> RangeLast() const { return rangeLast; }

    // Connecting plus waiting for the response head (program time, see Clock).
    void SetTimeout(Clock::duration timeout) { this->timeout = timeout; }
    Clock::duration Timeout() const { return timeout; }

    // Off: the request neither reuses a pooled connection nor leaves its own in the pool.
    void SetKeepAlive(bool keepAlive) { this->keepAlive = keepAlive; }
    bool KeepAlive() const { return keepAlive; }

    // On: a status of 400 or above fails GetResponse with an HttpStatusFailure.
    void SetFailOnErrorStatus(bool fail) { failOnErrorStatus = fail; }
    bool FailOnErrorStatus() const { return failOnErrorStatus; }

    // Once the signal is set, every wait of the request and of its response ends at once.
    void SetAbandonSignal(std::shared_ptr<const CancellationSignal> signal)
    {
        abandon = std::move(signal);
    }
    const std::shared_ptr<const CancellationSignal>& AbandonSignal() const { return abandon; }

    // Sends the request and blocks until the response head has arrived (redirects followed,
    // never from https to http). The body is then read from the returned response.
    HttpResponse GetResponse() const;

private:
    std::string url;
    std::optional<std::int64_t> rangeFirst;
    std::optional<std::int64_t> rangeLast;
    Clock::duration timeout = XmlReplyTimeout;
    bool keepAlive = true;
    bool failOnErrorStatus = false;
    std::shared_ptr<const CancellationSignal> abandon;
};

} // namespace platform
