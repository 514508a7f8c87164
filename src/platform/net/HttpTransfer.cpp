/*
 * Drives one HTTP request through libcurl's multi interface on the calling thread, with no worker
 * of its own. The constructor configures an easy handle and adds it to a private multi handle. The
 * multi handle's socket and timer callbacks record, in sockets and timerDue, what curl wants to be
 * woken for. Step polls those descriptors and the request's abandon signal outside the shared curl
 * lock, then lets curl act under it. WaitForHead repeats Step until OnHeader marks the final head
 * done and copies the head out of curl. Read then repeats Step until OnBody has filled the
 * caller's buffer, holding overflow in pending and pausing curl when too much waits.
 */
#include "platform/net/HttpTransfer.h"

#include "platform/foundation/Failure.h"
#include "platform/net/CertificateCheck.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/Url.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace platform {

namespace {

    // More hops than any server setup needs; a loop ends as a failure.
    constexpr long MaxRedirects = 10;
    // What curl reads from the socket at once: a fast body arrives in few blocks, and small
    // reads are served from what is held. Twice this measured slower: curl's block and the bytes
    // waiting for the reader then no longer stay in the processor's cache.
    constexpr long ReceiveBlockBytes = 128 * 1024;
    // OnBody pauses once the held bytes plus a new piece would pass this; e.g. with 200 KiB
    // waiting, a 60 KiB piece (260 KiB > 256 KiB) is refused with a pause.
    constexpr std::size_t PendingLimitBytes = 2 * ReceiveBlockBytes;

    // Converts a program-clock duration to real milliseconds for curl, rounding up and clamping
    // into 1..LONG_MAX, so 1.2 ms becomes 2 and a zero or negative time-out still gives curl a
    // positive bound.
    long RealMilliseconds(Clock::duration d)
    {
        auto real = std::chrono::ceil<std::chrono::milliseconds>(Clock::ToReal(d)).count();
        return static_cast<long>(std::clamp<decltype(real)>(real, 1, LONG_MAX));
    }

    // Lowers only ASCII upper-case letters of text; prefix is compared as given, so it must
    // already be lower case.
    bool StartsWithNoCase(std::string_view text, std::string_view prefix)
    {
        if (text.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char a = text[i];
            if (a >= 'A' && a <= 'Z')
                a = static_cast<char>(a - 'A' + 'a');
            if (a != prefix[i])
                return false;
        }
        return true;
    }

    // Suits a header value: " \"v1\"\r\n" becomes "\"v1\"". Trailing tabs are kept.
    std::string_view Trimmed(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
            text.remove_suffix(1);
        return text;
    }

    // Accepts only a whole, non-negative decimal: "1000" gives 1000, while "12a", "-5", "*", an
    // empty text or a value past int64 give none.
    std::optional<std::int64_t> NumberOf(std::string_view text)
    {
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < 0)
            return std::nullopt;
        return value;
    }

    // curl's own texts may quote an address; anything from a '?' to the next space goes.
    std::string WithoutQueries(std::string text)
    {
        for (std::size_t q = text.find('?'); q != std::string::npos; q = text.find('?', q)) {
            auto end = text.find_first_of(" \t'\"", q);
            text.erase(q, end == std::string::npos ? std::string::npos : end - q);
        }
        return text;
    }

    // Turns any refused option into a Network failure, which in the constructor passes through its
    // catch so the handles are freed.
    template <typename T> void SetOption(CURL* easy, CURLoption option, T value)
    {
        if (curl_easy_setopt(easy, option, value) != CURLE_OK)
            throw Failure(FailureKind::Network, "the HTTP library refused a request setting");
    }

} // namespace

// Builds and registers the transfer under the curl lock; any failure after the handles exist goes
// through CloseLocked before it propagates, so a throwing constructor leaves no curl handle
// behind.
HttpTransfer::HttpTransfer(const HttpRequest& request)
    : readTimeout(HttpResponse::DefaultReadTimeout)
    , request(request)
    , settings(net_detail::CurrentSettings())
    , shownAddress(AddressForDisplay(request.Url()))
{
    CURLSH* share = net_detail::SharedConnections();
    std::lock_guard lock(net_detail::CurlLock());
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (!easy || !multi) {
        CloseLocked();
        throw Failure(FailureKind::Network, "the HTTP library could not start a request");
    }
    try {
        // Decided on the request's own scheme, case-insensitively, to choose which protocols
        // redirects may switch to.
        bool secure = StartsWithNoCase(request.Url(), "https:");
        SetOption(easy, CURLOPT_URL, request.Url().c_str());
        SetOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        SetOption(easy, CURLOPT_FOLLOWLOCATION, 1L);
        SetOption(easy, CURLOPT_MAXREDIRS, MaxRedirects);
        // Never from https down to http.
        SetOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        SetOption(easy, CURLOPT_NOSIGNAL, 1L);
        // One request per connection at a time, so keep-alive, connection counts and the TCP
        // window mean what they say.
        SetOption(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        SetOption(easy, CURLOPT_SHARE, share);
        SetOption(easy, CURLOPT_BUFFERSIZE, ReceiveBlockBytes);
        // The request's time-out bounds connecting here and, in WaitForHead, the wait for the
        // head; body reads use their own limits.
        SetOption(easy, CURLOPT_CONNECTTIMEOUT_MS, RealMilliseconds(request.Timeout()));
        SetOption(easy, CURLOPT_MAXAGE_CONN, settings.maxIdleSeconds);
        // curl writes its detailed message into this member array, which ThrowResult prefers over
        // the generic text of the result code.
        SetOption(easy, CURLOPT_ERRORBUFFER, errorText);
        // The callbacks receive this transfer as their data pointer, so it must stay at one
        // address while the handle lives; copying is deleted and HttpResponse holds it through a
        // unique_ptr.
        SetOption(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
        SetOption(easy, CURLOPT_HEADERDATA, this);
        SetOption(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
        SetOption(easy, CURLOPT_WRITEDATA, this);

        // Peer verification stays on so a refusal of the hook ends the handshake; the hook
        // checks the name itself. Without session reuse every connection meets the hook.
        SetOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // Host-name checking is left to OnVerifyCertificate, which compares against the host of
        // the effective address.
        SetOption(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        SetOption(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        SetOption(easy, CURLOPT_SSL_CTX_FUNCTION, &HttpTransfer::OnSslContext);
        SetOption(easy, CURLOPT_SSL_CTX_DATA, this);

        // Gives "first-" or "first-last": first 1000 and last 1999 give "1000-1999", first 1000
        // alone asks for everything from byte 1000 on. A last without a first is not used.
        if (auto first = request.RangeFirst()) {
            std::string range = std::to_string(*first) + "-";
            if (auto last = request.RangeLast())
                range += std::to_string(*last);
            SetOption(easy, CURLOPT_RANGE, range.c_str());
        }
        // Without keep-alive the request takes a fresh connection, forbids its reuse and also
        // tells the server; headers stays owned here until CloseLocked frees it.
        if (!request.KeepAlive()) {
            SetOption(easy, CURLOPT_FRESH_CONNECT, 1L);
            SetOption(easy, CURLOPT_FORBID_REUSE, 1L);
            headers = curl_slist_append(headers, "Connection: close");
            SetOption(easy, CURLOPT_HTTPHEADER, headers);
        }
        // curl reports its sockets and timer through these callbacks instead of polling them
        // itself, which lets Step wait in its own poll beside the abandon signal.
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &HttpTransfer::OnSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &HttpTransfer::OnTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            throw Failure(FailureKind::Network, "the HTTP library could not start a request");
    } catch (...) {
        CloseLocked();
        throw;
    }
}

HttpTransfer::~HttpTransfer() { Close(); }

void HttpTransfer::Close()
{
    std::lock_guard lock(net_detail::CurlLock());
    CloseLocked();
}

// Requires the curl lock. Removes the easy handle from the multi handle before cleaning up either,
// then resets every pointer and the buffered state, so it can run more than once, from a
// half-built constructor or after Close.
void HttpTransfer::CloseLocked()
{
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    if (headers)
        curl_slist_free_all(headers);
    easy = nullptr;
    multi = nullptr;
    headers = nullptr;
    pending.clear();
    pendingOffset = 0;
    sockets.clear();
    timerDue.reset();
}

// Drains curl's message queue; only a DONE message counts, and its result code is kept for
// ThrowResult. Called after each round and after a resume, since either may complete the transfer.
void HttpTransfer::NoteFinishedLocked()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            finished = true;
            result = message->data.result;
        }
    }
}

void HttpTransfer::ThrowIfAbandoned() const
{
    if (request.AbandonSignal() && request.AbandonSignal()->IsCancelled())
        throw Failure(FailureKind::Cancelled, "the request to " + shownAddress + " was abandoned");
}

// Every socket curl watches for reading is passed as readable without asking poll; one with no
// data just gives curl nothing to read. Sockets waiting only for writing are left out.
bool HttpTransfer::ActWithoutWaiting()
{
    std::vector<pollfd> readable;
    for (const auto& socket : sockets)
        if (socket.events & POLLIN)
            readable.push_back(pollfd { socket.fd, socket.events, POLLIN });
    std::lock_guard lock(net_detail::CurlLock());
    ActLocked(readable);
    return streaming || finished;
}

// Requires the curl lock. A hang-up or error is also reported as readable so that curl reads and
// notices the closed connection.
void HttpTransfer::ActLocked(const std::vector<pollfd>& ready)
{
    std::uint64_t before = delivered;
    int running = 0;
    // Copied first by the callers: curl changes the watched set while it acts.
    for (const auto& watched : ready) {
        int mask = 0;
        if (watched.revents & (POLLIN | POLLHUP | POLLERR))
            mask |= CURL_CSELECT_IN;
        if (watched.revents & POLLOUT)
            mask |= CURL_CSELECT_OUT;
        if (watched.revents & POLLERR)
            mask |= CURL_CSELECT_ERR;
        curl_multi_socket_action(multi, watched.fd, mask, &running);
    }
    // timerDue is cleared before the action because the action may set a new timer through
    // OnTimer.
    if (timerDue && std::chrono::steady_clock::now() >= *timerDue) {
        timerDue.reset();
        curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    NoteFinishedLocked();
    // delivered only grows in OnBody, so this is true exactly when the round brought body bytes.
    streaming = delivered != before;
}

void HttpTransfer::Step(Clock::time_point until)
{
    ThrowIfAbandoned();
    // While a body streams in, the socket mostly holds more already: curl reads first, and only
    // a read that found nothing waits.
    if (streaming && ActWithoutWaiting())
        return;
    // The wait ends at curl's timer when that comes first, so curl's own time-outs run on time:
    // until 5 s away and a timer due in 200 ms give a 200 ms poll.
    auto realUntil = Clock::ToReal(until);
    if (timerDue && *timerDue < realUntil)
        realUntil = *timerDue;
    // Rounded up so a wait under a millisecond still sleeps 1 ms; a past instant clamps to 0 and
    // poll returns at once.
    auto wait
        = std::chrono::ceil<std::chrono::milliseconds>(realUntil - std::chrono::steady_clock::now())
              .count();
    // The abandon signal is watched last, beside curl's sockets.
    std::vector<pollfd> watching = sockets;
    // Appended after curl's sockets so that the first sockets.size() entries of watching line up
    // with sockets.
    if (request.AbandonSignal())
        watching.push_back(pollfd { request.AbandonSignal()->WaitHandle(), POLLIN, 0 });
    std::vector<pollfd> ready;
    if (poll(watching.data(), watching.size(),
            static_cast<int>(std::clamp<decltype(wait)>(wait, 0, INT_MAX)))
        > 0) {
        // Only curl's entries are passed on; a set abandon signal is caught by the check right
        // after.
        for (std::size_t i = 0; i < sockets.size(); ++i)
            if (watching[i].revents != 0)
                ready.push_back(watching[i]);
    }
    ThrowIfAbandoned();

    std::lock_guard lock(net_detail::CurlLock());
    ActLocked(ready);
}

// Keeps sockets in step with curl: a REMOVE drops the descriptor, any other call adds it or
// replaces its events, e.g. CURL_POLL_INOUT gives POLLIN|POLLOUT.
int HttpTransfer::OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto& sockets = static_cast<HttpTransfer*>(self)->sockets;
    auto it = std::find_if(
        sockets.begin(), sockets.end(), [&](const pollfd& p) { return p.fd == socket; });
    if (what == CURL_POLL_REMOVE) {
        if (it != sockets.end())
            sockets.erase(it);
        return 0;
    }
    short events = static_cast<short>(
        ((what & CURL_POLL_IN) ? POLLIN : 0) | ((what & CURL_POLL_OUT) ? POLLOUT : 0));
    if (it == sockets.end())
        sockets.push_back(pollfd { socket, events, 0 });
    else
        it->events = events;
    return 0;
}

// A negative time-out clears the timer; 0 makes it due at once, so the next poll does not wait and
// ActLocked fires it. The instant is real steady time, unlike the program Clock of until.
int HttpTransfer::OnTimer(CURLM*, long timeoutMs, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    if (timeoutMs < 0)
        transfer.timerDue.reset();
    else
        transfer.timerDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
}

// A refusal by the verify hook or curl's verification error becomes Trust, curl's time-out becomes
// Timeout, and anything else Network with queries stripped from the text.
void HttpTransfer::ThrowResult()
{
    if (refused || result == CURLE_PEER_FAILED_VERIFICATION)
        throw Failure(
            FailureKind::Trust, "the server certificate of " + shownAddress + " was refused");
    if (result == CURLE_OPERATION_TIMEDOUT)
        throw Failure(
            FailureKind::Timeout, "no connection to " + shownAddress + " within the time-out");
    std::string reason = errorText[0] ? errorText : curl_easy_strerror(result);
    throw Failure(FailureKind::Network, shownAddress + ": " + WithoutQueries(reason));
}

// Each Step waits at most until the deadline. The loop also ends when the transfer finished before
// any final head, e.g. when the connection failed.
void HttpTransfer::WaitForHead()
{
    auto deadline = Clock::Now() + request.Timeout();
    while (!headDone && !finished) {
        if (Clock::Now() >= deadline)
            throw Failure(
                FailureKind::Timeout, "no response from " + shownAddress + " within the time-out");
        Step(deadline);
    }
    // A clean finish without a head marked still takes the head curl has, so only a failed result
    // throws here.
    if (!headDone && result != CURLE_OK)
        ThrowResult();
    headDone = true;
    TakeHead();
    // The head fields are filled before this check, so they hold the error answer's values too.
    if (request.FailOnErrorStatus() && status >= 400)
        throw HttpStatusFailure(
            status, "status " + std::to_string(status) + " from " + shownAddress);
}

// Status, type and length come from curl under the lock; Content-Range and the validators were
// collected by OnHeader for the last head.
void HttpTransfer::TakeHead()
{
    std::lock_guard lock(net_detail::CurlLock());
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    status = static_cast<int>(code);
    char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        contentType = type;
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK
        && length >= 0)
        contentLength = static_cast<std::int64_t>(length);

    if (status == 206) {
        // "bytes first-last/total", total may be "*".
        std::string_view range = contentRange;
        if (StartsWithNoCase(range, "bytes "))
            range.remove_prefix(6);
        auto dash = range.find('-');
        auto slash = range.find('/');
        if (dash != std::string_view::npos)
            firstByteOffset = NumberOf(range.substr(0, dash)).value_or(0);
        if (slash != std::string_view::npos)
            totalSize = NumberOf(range.substr(slash + 1));
    } else if (status == 200) {
        totalSize = contentLength;
    }
}

// Hands out held bytes from pendingOffset on without shifting the vector, and empties and rewinds
// it once all are taken: with 300 bytes held, reads of 200 return 200, then 100.
std::size_t HttpTransfer::TakePending(char* buffer, std::size_t capacity)
{
    std::size_t n = std::min(capacity, pending.size() - pendingOffset);
    if (n == 0)
        return 0;
    std::memcpy(buffer, pending.data() + pendingOffset, n);
    pendingOffset += n;
    if (pendingOffset == pending.size()) {
        pending.clear();
        pendingOffset = 0;
    }
    return n;
}

std::size_t HttpTransfer::Read(void* buffer, std::size_t capacity)
{
    if (!easy)
        throw Failure(FailureKind::InvalidOperation, "read from a closed response");
    // Rejected because a return of 0 means the end of the body.
    if (capacity == 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "read into an empty buffer");
    auto* out = static_cast<char*>(buffer);
    // Held bytes are served without touching the network and count toward the progress pace.
    if (std::size_t n = TakePending(out, capacity)) {
        if (progress)
            progress->Note(Clock::Now(), n);
        return n;
    }
    // Finished with nothing held: either the end of the body or the stored failure.
    if (finished) {
        if (result != CURLE_OK)
            ThrowResult();
        return 0;
    }

    // Clears target on every exit, throws included, so OnBody never writes into the buffer of a
    // Read that has returned.
    struct TargetScope {
        HttpTransfer& transfer;
        ~TargetScope() { transfer.target = nullptr; }
    } scope { *this };
    target = out;
    targetCapacity = capacity;
    targetFilled = 0;
    if (paused) {
        // Resuming may hand over held bytes at once, into target.
        std::lock_guard lock(net_detail::CurlLock());
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);
        // The resume may already run the transfer to completion.
        NoteFinishedLocked();
    }
    // Step never waits past the earliest limit: with a 60 s read time-out and a deadline 10 s away
    // it waits at most 10 s, and the next check throws the deadline failure.
    auto readDeadline = Clock::Now() + readTimeout;
    auto until = deadline ? std::min(readDeadline, *deadline) : readDeadline;
    if (progress)
        until = std::min(until, progress->Deadline());
    while (targetFilled == 0 && pending.empty() && !finished) {
        auto now = Clock::Now();
        if (deadline && now >= *deadline)
            throw Failure(FailureKind::Timeout,
                "the reply of " + shownAddress + " took too long to come whole");
        if (progress && now >= progress->Deadline())
            throw Failure(
                FailureKind::Timeout, "the reply of " + shownAddress + " came too slowly");
        if (now >= readDeadline)
            throw Failure(
                FailureKind::Timeout, "no data from " + shownAddress + " within the read time-out");
        Step(until);
    }
    // Bytes OnBody copied straight into the caller's buffer come first; otherwise held bytes are
    // taken.
    std::size_t n = targetFilled > 0 ? targetFilled : TakePending(out, capacity);
    if (n > 0) {
        if (progress)
            progress->Note(Clock::Now(), n);
        return n;
    }
    // The loop ended with no bytes, so the transfer finished: a failed result throws, a clean one
    // is the end.
    if (result != CURLE_OK)
        ThrowResult();
    return 0;
}

// Called once per header line, for every head including interim and redirect answers. A status
// line starts a new head and resets what was collected, so only the final head's Content-Range,
// ETag and Last-Modified remain.
std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        transfer.headHasLocation = false;
        transfer.inRedirect = false;
        transfer.contentRange.clear();
        transfer.entityTag.clear();
        transfer.lastModified.clear();
        return n;
    }
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200)
            return n; // an interim answer; the real head follows
        // A 3xx without Location is not followed and counts as the final head.
        if (code >= 300 && code < 400 && transfer.headHasLocation) {
            transfer.inRedirect = true; // curl follows it; the next head is the one we want
            return n;
        }
        transfer.headDone = true;
        return n;
    }
    // Each prefix length matches the substr cut, e.g. "content-range:" is 14 characters.
    if (StartsWithNoCase(line, "location:"))
        transfer.headHasLocation = true;
    else if (StartsWithNoCase(line, "content-range:"))
        transfer.contentRange = std::string(Trimmed(line.substr(14)));
    else if (StartsWithNoCase(line, "etag:"))
        transfer.entityTag = std::string(Trimmed(line.substr(5)));
    else if (StartsWithNoCase(line, "last-modified:"))
        transfer.lastModified = std::string(Trimmed(line.substr(14)));
    return n;
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    std::size_t n = size * count;
    if (transfer.inRedirect)
        return n; // the body of an answer that is being followed
    // curl hands a block over in small pieces: they wait for the reader together, and only
    // once a few blocks wait is the server held back (a pause makes curl copy what is left).
    if (transfer.pending.size() - transfer.pendingOffset + n > PendingLimitBytes) {
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // The first body bytes also end WaitForHead's loop, whether or not OnHeader saw a final blank
    // line.
    transfer.headDone = true;
    transfer.delivered += n;
    std::size_t direct = 0;
    // The reader's buffer fills first and the rest is held: capacity 4096 with 1000 filled and a
    // 16384-byte piece puts 3096 into the buffer and 13288 into pending.
    if (transfer.target) {
        direct = std::min(n, transfer.targetCapacity - transfer.targetFilled);
        std::memcpy(transfer.target + transfer.targetFilled, data, direct);
        transfer.targetFilled += direct;
    }
    if (direct < n)
        transfer.pending.insert(transfer.pending.end(), data + direct, data + n);
    return n;
}

// Installs OnVerifyCertificate as the whole chain check for this context, with this transfer as
// its data, and asks for a stapled OCSP answer when the settings want revocation checked.
CURLcode HttpTransfer::OnSslContext(CURL*, void* sslContext, void* self)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    auto& transfer = *static_cast<HttpTransfer*>(self);
    SSL_CTX_set_cert_verify_callback(context, &HttpTransfer::OnVerifyCertificate, self);
    // The hook's data is this transfer; a later handshake on a pooled connection would reach a
    // transfer that is gone.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    if (transfer.settings.checkRevocation)
        SSL_CTX_set_tlsext_status_type(context, TLSEXT_STATUSTYPE_ocsp);
    return CURLE_OK;
}

// Returns 1 with X509_V_OK to accept. On refusal it records refused, so ThrowResult reports Trust
// rather than a network error, and sets an application error so that the handshake fails.
int HttpTransfer::OnVerifyCertificate(X509_STORE_CTX* store, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    // After a redirect the connection is to the new address's host.
    std::string host;
    char* current = nullptr;
    // HostOf may throw, and an exception must not cross the C frames of curl and OpenSSL, so it is
    // caught here.
    try {
        if (curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &current) == CURLE_OK
            && current)
            host = HostOf(current);
        else
            host = HostOf(transfer.request.Url());
    } catch (...) {
        // No host to compare with: the name check below then fails.
        host.clear();
    }
    if (net_detail::DecideServerCertificate(store, transfer.request, host, transfer.settings)) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    transfer.refused = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

} // namespace platform
