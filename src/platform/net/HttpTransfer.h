#pragma once

// Private to src/platform/net: one request's curl transfer, driven by the thread that uses it.

#include "platform/foundation/Clock.h"
#include "platform/net/ConnectionSettings.h"
#include "platform/net/HttpRequest.h"

#include <curl/curl.h>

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
    Clock::duration readTimeout;

private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static CURLcode OnSslContext(CURL* easy, void* sslContext, void* self);
    static int OnVerifyCertificate(X509_STORE_CTX* store, void* self);

    // One round: lets curl work, then notes a finished transfer.
    void Perform();
    // Waits for socket activity or curl's own timer, never past deadline.
    void Poll(Clock::time_point deadline);
    [[noreturn]] void ThrowResult();
    void TakeHead();
    std::size_t TakePending(char* buffer, std::size_t capacity);

    // Everything below is owned by the thread that drives the transfer.
    HttpRequest request;
    net_detail::ConnectionSettings settings;
    std::string shownAddress; // what failure texts may name
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    bool finished = false;
    CURLcode result = CURLE_OK;
    bool refused = false; // the certificate decision refused the server

    // Response head tracking across redirects and interim responses.
    bool headDone = false;
    bool inRedirect = false; // the last complete head is one curl follows
    bool headHasLocation = false;
    std::string contentRange;

    // Body delivery: the write callback fills the reader's buffer first; what does not fit
    // waits in pending, and while pending holds bytes the transfer pauses.
    char* target = nullptr;
    std::size_t targetCapacity = 0;
    std::size_t targetFilled = 0;
    std::vector<char> pending;
    std::size_t pendingOffset = 0;
    bool paused = false;
};

} // namespace platform
