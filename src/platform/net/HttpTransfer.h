#pragma once

// Private to src/platform/net: one request's curl transfer, driven by the thread that uses it.

#include "platform/foundation/Clock.h"
#include "platform/net/BodyProgress.h"
#include "platform/net/ConnectionSettings.h"
#include "platform/net/HttpRequest.h"

#include <curl/curl.h>
#include <poll.h>

#include <chrono>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class HttpTransfer {
public:
    explicit HttpTransfer(const HttpRequest& request);
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    ~HttpTransfer();

    // Drives the transfer until the final response head arrived; throws the request's failures.
    void WaitForHead();

    std::size_t Read(void* buffer, std::size_t capacity);
    void Close();

    int status = 0;
    std::string contentType;
    std::optional<std::int64_t> contentLength;
    std::int64_t firstByteOffset = 0;
    std::optional<std::int64_t> totalSize;
    std::string entityTag; // of the final head; empty when absent
    std::string lastModified;
    Clock::duration readTimeout;
    std::optional<Clock::time_point> deadline; // of the whole body
    std::optional<BodyProgress> progress; // the pace the body must keep

private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static CURLcode OnSslContext(CURL* easy, void* sslContext, void* self);
    static int OnVerifyCertificate(X509_STORE_CTX* store, void* self);
    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int OnTimer(CURLM* multi, long timeoutMs, void* self);

    // One round: waits (without the curl lock) for the sockets curl watches or its timer, never
    // past until, then lets curl act on what happened. Fails (Cancelled) once the request's
    // abandon signal is set.
    void Step(Clock::time_point until);
    // Lets curl read the sockets without waiting for them; true when body bytes came or the
    // transfer finished.
    bool ActWithoutWaiting();
    // Lets curl act on the sockets found ready and on its timer once due.
    void ActLocked(const std::vector<pollfd>& ready);
    void ThrowIfAbandoned() const;
    void NoteFinishedLocked();
    void CloseLocked();
    [[noreturn]] void ThrowResult();
    void TakeHead();
    std::size_t TakePending(char* buffer, std::size_t capacity);

    // Everything below is owned by the thread that drives the transfer; curl's callbacks touch
    // it only from inside calls that thread makes.
    HttpRequest request;
    net_detail::ConnectionSettings settings;
    std::string shownAddress; // what failure texts may name
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    // What curl asked to be woken for.
    std::vector<pollfd> sockets;
    std::optional<std::chrono::steady_clock::time_point> timerDue;

    bool finished = false;
    CURLcode result = CURLE_OK;
    bool refused = false; // the certificate decision refused the server

    // Response head tracking across redirects and interim responses.
    bool headDone = false;
    bool inRedirect = false; // the last complete head is one curl follows
    bool headHasLocation = false;
    std::string contentRange;

    // Body delivery: the write callback fills the reader's buffer first; what does not fit
    // waits in pending, and once pending holds a few blocks the transfer pauses.
    char* target = nullptr;
    std::size_t targetCapacity = 0;
    std::size_t targetFilled = 0;
    std::vector<char> pending;
    std::size_t pendingOffset = 0;
    bool paused = false;
    std::uint64_t delivered = 0; // body bytes curl handed over so far
    bool streaming = false; // the last round brought body bytes
};

} // namespace platform
