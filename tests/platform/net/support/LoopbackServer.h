#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the network tests and benchmarks, with HTTPS, byte
// ranges, and faults on request: a delayed head, a body that stalls, is cut off or comes at a
// fixed rate, a server that ignores ranges. Written on plain sockets so every byte it sends is the
// test's choice.

#include "platform/foundation/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace nettest {

struct Resource {
    Resource() = default;
    explicit Resource(std::shared_ptr<const std::string> body)
        : body(std::move(body))
    {
    }

    std::shared_ptr<const std::string> body;
    std::string contentType = "application/octet-stream";
    int status = 200;
    bool honourRanges = true;
    std::string location; // sent as the Location header when not empty
    // Waits this long before sending the head (program time).
    platform::Clock::duration headDelay {};
    // After this many body bytes: stall until the server stops, or close the connection.
    std::optional<std::size_t> stallAfter;
    std::optional<std::size_t> dropAfter;
    // Without Content-Length: the body ends where the connection closes.
    bool announceLength = true;
    // The size the head tells (Content-Length, Content-Range) in place of the body's own: a
    // server that lies about its length. The body sent is the real one.
    std::optional<std::uint64_t> toldSize;
    std::string entityTag; // sent as the ETag header when not empty
    // What every request after the first gets instead (the resource changed on the server).
    std::shared_ptr<const Resource> afterFirst;
    // Sends the body at a fixed rate: this many bytes, then a wait, and so on (program time).
    struct Pace {
        std::size_t bytes = 1;
        platform::Clock::duration every {};
    };
    std::optional<Pace> pace;
};

struct TlsIdentity {
    std::string chainFile; // PEM: the leaf first, then any intermediates
    std::string keyFile;
    std::string stapledOcspFile; // DER OCSP response sent when the client asks; empty for none
};

class LoopbackServer {
public:
    LoopbackServer();
    explicit LoopbackServer(const TlsIdentity& identity);
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    void Serve(const std::string& path, Resource resource);

    int Port() const { return port; }
    // "http(s)://host:port" + pathAndQuery.
    std::string Url(const std::string& pathAndQuery, const std::string& host = "127.0.0.1") const;

    int Connections() const { return connections.load(); }
    int Requests() const { return requests.load(); }
    std::uint64_t BodyBytesSent() const { return bodyBytesSent.load(); }
    std::string LastRangeHeader() const;
    std::string LastConnectionHeader() const;

    // Waits until a body write found the client's receive window full for a while.
    bool WaitUntilWriterBlocked(platform::Clock::duration timeout);

    void Stop();

private:
    struct Connection;
    void Start();
    void AcceptLoop();
    void ServeConnection(int fd);
    bool WaitWhileRunning(platform::Clock::duration d); // false when stopping

    SSL_CTX* tls = nullptr;
    std::string stapled;
    int listener = -1;
    int port = 0;
    std::thread acceptor;

    std::atomic<int> connections { 0 };
    std::atomic<int> requests { 0 };
    std::atomic<std::uint64_t> bodyBytesSent { 0 };

    // Guards everything below.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool writerBlocked = false;
    std::map<std::string, Resource> resources;
    std::vector<int> openSockets;
    std::vector<std::thread> workers;
    std::string lastRange;
    std::string lastConnection;
};

// A listener whose connections complete at the TCP level and then hear nothing.
class SilentListener {
public:
    explicit SilentListener(int backlog = 16);
    ~SilentListener();
    int Port() const { return port; }

private:
    int listener = -1;
    int port = 0;
};

} // namespace nettest
