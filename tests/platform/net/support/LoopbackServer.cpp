#include "support/LoopbackServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nettest {

namespace {

    using namespace std::chrono_literals;

    // How long a body write may wait for room before the writer counts as held back.
    constexpr auto BlockedAfter = 300ms;
    // Writes go out in pieces of at most 16 KiB, so the check for room before each body piece can
    // see the client's window fill up.
    constexpr std::size_t SendChunk = 16384;

    // Binds to port 0 so the kernel picks a free port, which getsockname then reads back into
    // port; on failure the socket is closed before throwing.
    int ListenOnLoopback(int backlog, int& port)
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error("socket failed");
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(fd, backlog) != 0) {
            close(fd);
            throw std::runtime_error("bind or listen failed");
        }
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        return fd;
    }

    // ASCII-only lower-casing, which does not depend on the locale.
    std::string Lower(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    // Searches a lower-cased copy but cuts the value from the original, so the value keeps its
    // case. The key starts with "\r\n", so only a name at the start of a header line matches and
    // the request line never does. For example "Range: bytes=0-0" gives "bytes=0-0". Leading
    // blanks are dropped, trailing ones are kept, and an absent header gives an empty string.
    std::string HeaderValue(const std::string& head, const std::string& name)
    {
        std::string lowered = Lower(head);
        std::string key = "\r\n" + Lower(name) + ":";
        auto at = lowered.find(key);
        if (at == std::string::npos)
            return {};
        auto start = at + key.size();
        auto end = head.find("\r\n", start);
        std::string value
            = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        value.erase(0, value.find_first_not_of(" \t"));
        return value;
    }

    // Reason phrases for the statuses the tests use; any other status gets the generic "Status".
    const char* Reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }

    // OCSP status callback. An empty response declines to staple; otherwise OpenSSL takes
    // ownership of the buffer, so it gets a copy allocated with OPENSSL_malloc.
    int SendStapledStatus(SSL* ssl, void* arg)
    {
        auto& response = *static_cast<const std::string*>(arg);
        if (response.empty())
            return SSL_TLSEXT_ERR_NOACK;
        auto* copy = static_cast<unsigned char*>(OPENSSL_malloc(response.size()));
        std::memcpy(copy, response.data(), response.size());
        SSL_set_tlsext_status_ocsp_resp(ssl, copy, static_cast<long>(response.size()));
        return SSL_TLSEXT_ERR_OK;
    }

} // namespace

LoopbackServer::LoopbackServer() { Start(); }

// Loads the certificate chain and key, or fails the test setup. The stapled response is read whole
// into the member stapled, whose address the callback keeps, so the server must stay where it is,
// as its deleted copy operations ensure.
LoopbackServer::LoopbackServer(const TlsIdentity& identity)
{
    tls = SSL_CTX_new(TLS_server_method());
    if (!tls || SSL_CTX_use_certificate_chain_file(tls, identity.chainFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(tls, identity.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(tls);
        throw std::runtime_error("the test server's certificate does not load");
    }
    if (!identity.stapledOcspFile.empty()) {
        std::ifstream in(identity.stapledOcspFile, std::ios::binary);
        stapled.assign(std::istreambuf_iterator<char>(in), {});
        SSL_CTX_set_tlsext_status_cb(tls, SendStapledStatus);
        SSL_CTX_set_tlsext_status_arg(tls, &stapled);
    }
    Start();
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Start()
{
    // A client that hangs up mid-body must not kill the test process.
    signal(SIGPIPE, SIG_IGN);
    // Room for 64 pending connections, plenty for the tests' parallel readers.
    listener = ListenOnLoopback(64, port);
    acceptor = std::thread([this] { AcceptLoop(); });
}

// Runs only once: the stopping flag makes a second call, such as the destructor's after an
// explicit Stop, return at once.
void LoopbackServer::Stop()
{
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        stopping = true;
        // Shutting the sockets down under the lock makes workers blocked in recv or send return,
        // so they can be joined.
        for (int fd : openSockets)
            shutdown(fd, SHUT_RDWR);
    }
    // Wakes any WaitWhileRunning, such as a head delay or a stalled body, so it sees stopping.
    changed.notify_all();
    shutdown(listener, SHUT_RDWR);
    // The shut-down listener makes accept4 return, and the acceptor then sees stopping; joining it
    // first means no worker can be added after the swap below.
    acceptor.join();
    close(listener);
    std::vector<std::thread> ending;
    {
        std::lock_guard lock(mutex);
        ending.swap(workers);
    }
    for (auto& worker : ending)
        worker.join();
    // The context is freed only after every worker that might use it has ended.
    SSL_CTX_free(tls);
    tls = nullptr;
}

void LoopbackServer::Serve(const std::string& path, Resource resource)
{
    std::lock_guard lock(mutex);
    // Replaces any resource at the same path; each request copies it, so a change applies to later
    // requests only.
    resources[path] = std::move(resource);
}

std::string LoopbackServer::Url(const std::string& pathAndQuery, const std::string& host) const
{
    return std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(port)
        + pathAndQuery;
}

std::string LoopbackServer::LastRangeHeader() const
{
    std::lock_guard lock(mutex);
    return lastRange;
}

std::string LoopbackServer::LastConnectionHeader() const
{
    std::lock_guard lock(mutex);
    return lastConnection;
}

bool LoopbackServer::WaitUntilWriterBlocked(platform::Clock::duration timeout)
{
    std::unique_lock lock(mutex);
    // The flag is never cleared, so once a writer has blocked later calls return true at once.
    return platform::Clock::WaitFor(changed, lock, timeout, [&] { return writerBlocked; });
}

// Returns false as soon as Stop has run, at once or when Stop wakes the wait; otherwise true after
// waiting d.
bool LoopbackServer::WaitWhileRunning(platform::Clock::duration d)
{
    std::unique_lock lock(mutex);
    platform::Clock::WaitFor(changed, lock, d, [&] { return stopping; });
    return !stopping;
}

void LoopbackServer::AcceptLoop()
{
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex);
        // Checked under the lock after each accept, so a connection that arrives while stopping is
        // closed rather than given a worker.
        if (stopping) {
            if (fd >= 0)
                close(fd);
            return;
        }
        // Failed accepts while running are simply retried.
        if (fd < 0)
            continue;
        // Counted per accepted TCP connection, which is what the keep-alive and pooling tests
        // compare.
        ++connections;
        openSockets.push_back(fd);
        workers.emplace_back([this, fd] { ServeConnection(fd); });
    }
}

void LoopbackServer::ServeConnection(int fd)
{
    SSL* ssl = nullptr;
    auto receive = [&](char* into, std::size_t size) -> long {
        if (ssl)
            return SSL_read(ssl, into, static_cast<int>(size));
        return recv(fd, into, size, 0);
    };
    // Writes in pieces and loops over partial sends; bodyBytesSent counts body bytes only, not the
    // head.
    auto send = [&](const char* from, std::size_t size, bool body) -> bool {
        while (size > 0) {
            std::size_t piece = std::min(size, SendChunk);
            // Only plain-socket body writes are watched: when the socket has no room for
            // BlockedAfter, in real time, the writer is flagged as blocked and the write then goes
            // ahead anyway.
            if (body && !ssl) {
                pollfd room { fd, POLLOUT, 0 };
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    platform::Clock::ToReal(BlockedAfter));
                if (poll(&room, 1, static_cast<int>(wait.count())) == 0) {
                    {
                        std::lock_guard lock(mutex);
                        writerBlocked = true;
                    }
                    changed.notify_all();
                }
            }
            // MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE for this write.
            long sent = ssl ? SSL_write(ssl, from, static_cast<int>(piece))
                            : ::send(fd, from, piece, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            if (body)
                bodyBytesSent += static_cast<std::uint64_t>(sent);
            from += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    };

    bool ready = true;
    if (tls) {
        ssl = SSL_new(tls);
        SSL_set_fd(ssl, fd);
        // A client that refuses the certificate ends the handshake here.
        ready = SSL_accept(ssl) == 1;
        ERR_clear_error();
    }
    std::string input;
    while (ready) {
        std::size_t end;
        bool closed = false;
        // Reads until a blank line ends the head; bytes past it stay in input for the next request
        // on the same connection.
        while ((end = input.find("\r\n\r\n")) == std::string::npos) {
            char chunk[4096];
            long n = receive(chunk, sizeof chunk);
            if (n <= 0) {
                closed = true;
                break;
            }
            input.append(chunk, static_cast<std::size_t>(n));
        }
        if (closed)
            break;
        // The head keeps its last "\r\n" so HeaderValue can find where the final header ends; the
        // head and the blank line are then removed from input.
        std::string head = input.substr(0, end + 2);
        input.erase(0, end + 4);

        // Request line "GET /track?x=1 HTTP/1.1": the target lies between the first two spaces,
        // and its query is dropped because resources are looked up by path alone.
        auto firstSpace = head.find(' ');
        auto secondSpace = head.find(' ', firstSpace + 1);
        std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::string path = target.substr(0, target.find('?'));
        std::string range = HeaderValue(head, "Range");
        std::string connection = HeaderValue(head, "Connection");
        bool closeAfter = Lower(connection) == "close";

        Resource resource;
        bool found = false;
        {
            std::lock_guard lock(mutex);
            ++requests;
            lastRange = range;
            lastConnection = connection;
            if (auto it = resources.find(path); it != resources.end()) {
                resource = it->second;
                found = true;
                // From the second request on, the stored resource is replaced by its afterFirst
                // version.
                if (resource.afterFirst)
                    it->second = *resource.afterFirst;
            }
        }
        // An unknown path gets a 404 whose body is "not found".
        if (!found) {
            resource.status = 404;
            resource.contentType = "text/plain";
            resource.body = std::make_shared<const std::string>("not found");
        }
        // A head delay that Stop cuts short drops the connection without any reply.
        if (resource.headDelay > platform::Clock::duration::zero()
            && !WaitWhileRunning(resource.headDelay))
            break;

        static const std::string Nothing;
        const std::string& body = resource.body ? *resource.body : Nothing;
        // toldSize changes only the sizes stated in the head; the body bytes sent are the real
        // ones.
        const std::size_t size = resource.toldSize.value_or(body.size());
        std::size_t first = 0;
        std::size_t length = size;
        int status = resource.status;
        std::string extra;
        if (status == 200 && resource.honourRanges && range.rfind("bytes=", 0) == 0) {
            auto dash = range.find('-');
            std::size_t start = std::stoull(range.substr(6, dash - 6));
            std::string last = range.substr(dash + 1);
            std::size_t stop
                = last.empty() ? size : std::min<std::size_t>(std::stoull(last) + 1, size);
            if (start >= size) {
                status = 416;
                length = 0;
                extra = "Content-Range: bytes */" + std::to_string(size) + "\r\n";
            } else {
                status = 206;
                first = start;
                length = stop - start;
                extra = "Content-Range: bytes " + std::to_string(start) + "-"
                    + std::to_string(stop - 1) + "/" + std::to_string(size) + "\r\n";
            }
        }
        // Without a Content-Length the body ends where the connection closes; a 416 always states
        // its zero length.
        bool closeDelimited = !resource.announceLength && status != 416;
        std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n"
            + "Content-Type: " + resource.contentType + "\r\n"
            + (closeDelimited ? "" : "Content-Length: " + std::to_string(length) + "\r\n") + extra
            + (resource.entityTag.empty() ? "" : "ETag: " + resource.entityTag + "\r\n")
            + (resource.location.empty() ? "" : "Location: " + resource.location + "\r\n")
            + (closeAfter || closeDelimited ? "Connection: close\r\n" : "") + "\r\n";
        if (!send(reply.data(), reply.size(), false))
            break;
        // The body limit never passes the real body, so a toldSize larger than the body sends only
        // what exists, and stallAfter and dropAfter cap it further.
        std::size_t limit = std::min(length, body.size() - std::min(first, body.size()));
        if (resource.stallAfter)
            limit = std::min(limit, *resource.stallAfter);
        if (resource.dropAfter)
            limit = std::min(limit, *resource.dropAfter);
        const std::size_t start = std::min(first, body.size());
        bool sent = true;
        if (resource.pace) {
            // On a schedule from the first piece, so a late piece doesn't slow the rest.
            std::size_t piece = std::max<std::size_t>(resource.pace->bytes, 1);
            auto due = platform::Clock::Now();
            for (std::size_t at = 0; sent && at < limit; at += piece) {
                if (at > 0) {
                    due += resource.pace->every;
                    sent = WaitWhileRunning(
                        std::max(platform::Clock::duration::zero(), due - platform::Clock::Now()));
                }
                if (sent)
                    sent = send(body.data() + start + at, std::min(piece, limit - at), true);
            }
        } else {
            sent = send(body.data() + start, limit, true);
        }
        if (!sent)
            break;
        // A stall keeps the connection open until Stop and then closes it.
        if (resource.stallAfter && limit < length) {
            WaitWhileRunning(std::chrono::hours(24));
            break;
        }
        // A body cut short by dropAfter, a close-delimited body, or a request that asked for close
        // ends the connection; otherwise the loop waits for the next request.
        if (limit < length || closeDelimited || closeAfter)
            break;
    }
    if (ssl) {
        SSL_free(ssl);
        ERR_clear_error();
    }
    std::lock_guard lock(mutex);
    // The descriptor leaves the list under the lock before it is closed, so Stop never shuts down
    // a number that was reused for another socket.
    openSockets.erase(std::remove(openSockets.begin(), openSockets.end(), fd), openSockets.end());
    close(fd);
}

// Listens without ever calling accept, so handshakes complete into the kernel's queue and then
// hear nothing; a backlog of 0 lets the queue fill up.
SilentListener::SilentListener(int backlog) { listener = ListenOnLoopback(backlog, port); }

SilentListener::~SilentListener() { close(listener); }

} // namespace nettest
