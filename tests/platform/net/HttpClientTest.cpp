#include "platform/net/HttpConnectionManager.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include "support/LoopbackServer.h"
#include "support/NetTestSupport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using platform::FailureKind;
using platform::HttpRequest;
using platform::HttpResponse;

using nettest::FailureOf;
using nettest::LoopbackServer;
using nettest::PatternBytes;
using nettest::ReadAll;
using nettest::Resource;

// Each test gets its own server, started when the fixture is built and stopped by its destructor
// when the fixture goes.
class HttpClient : public ::testing::Test {
protected:
    LoopbackServer server;
};

// One range request: the first and optional last byte given to SetRange, the Range header the
// server must see, and how many bytes the 206 reply must carry.
struct RangeCase {
    std::int64_t first;
    std::optional<std::int64_t> last;
    const char* header;
    std::size_t expectedLength;
};

TEST_F(HttpClient, RangeRequestReturnsTheRequestedBytesWithPartialStatus)
{
    auto body = PatternBytes(100'000);
    server.Serve("/track", Resource { body });
    // The server clamps the end to the resource's size, so 98000 to 999999999 on 100000 bytes
    // gives bytes 98000 to 99999, which is 2000; an absent end from 1000 gives 100000 - 1000 =
    // 99000.
    const RangeCase cases[] = {
        { 1000, 1999, "bytes=1000-1999", 1000 },
        { 1000, std::nullopt, "bytes=1000-", 99'000 },
        // The form a resumed stream asks for: an end far past the resource.
        { 98'000, 999'999'999, "bytes=98000-999999999", 2000 },
        { 0, 0, "bytes=0-0", 1 },
    };
    for (const auto& c : cases) {
        HttpRequest request(server.Url("/track"));
        request.SetRange(c.first, c.last);
        HttpResponse response = request.GetResponse();
        // The server records the header of each request it handles, so this reads back the request
        // just made in this iteration.
        EXPECT_EQ(server.LastRangeHeader(), c.header);
        EXPECT_EQ(response.StatusCode(), 206);
        // The server answers with "Content-Range: bytes first-last/100000", so the offset and the
        // total both come from that header.
        EXPECT_EQ(response.FirstByteOffset(), c.first);
        EXPECT_EQ(response.TotalSize(), 100'000);
        EXPECT_EQ(response.ContentLength(), static_cast<std::int64_t>(c.expectedLength));
        EXPECT_EQ(
            ReadAll(response), body->substr(static_cast<std::size_t>(c.first), c.expectedLength))
            << c.header;
    }
}

// With honourRanges off the server ignores the Range header and sends a plain 200 with everything,
// so the client must report offset 0 and not the 20000 that was asked for.
TEST_F(HttpClient, ServerThatIgnoresRangesGivesTheWholeBodyFromByteZero)
{
    auto body = PatternBytes(50'000);
    Resource resource { body };
    resource.honourRanges = false;
    server.Serve("/track", resource);
    HttpRequest request(server.Url("/track"));
    request.SetRange(20'000, 999'999'999);
    HttpResponse response = request.GetResponse();
    EXPECT_EQ(response.StatusCode(), 200);
    EXPECT_EQ(response.FirstByteOffset(), 0);
    EXPECT_EQ(response.TotalSize(), 50'000);
    EXPECT_EQ(ReadAll(response), *body);
}

TEST_F(HttpClient, BodyReadInChunksEqualsTheFile)
{
    auto body = PatternBytes(1'000'003);
    Resource resource { body };
    resource.contentType = "audio/mpeg";
    server.Serve("/track", resource);
    // None of the sizes divides 1000003, so each pass ends on a short read: 579 bytes left over
    // for both 16384 and 1024, and 4 for 7.
    for (std::size_t chunk : { std::size_t(16'384), std::size_t(1'024), std::size_t(7) }) {
        HttpResponse response = HttpRequest(server.Url("/track")).GetResponse();
        EXPECT_EQ(response.StatusCode(), 200);
        EXPECT_EQ(response.ContentType(), "audio/mpeg");
        EXPECT_EQ(response.ContentLength(), 1'000'003);
        EXPECT_EQ(ReadAll(response, chunk), *body) << "chunk " << chunk;
        // The end stays the end.
        char extra[16];
        // A read after the end returns 0 again rather than failing.
        EXPECT_EQ(response.Read(extra, sizeof extra), 0u);
    }
}

TEST_F(HttpClient, EmptyBodyEndsAtOnce)
{
    // The server sends Content-Length: 0 and no body bytes, so the first read already reports the
    // end.
    server.Serve("/empty", Resource { std::make_shared<const std::string>() });
    HttpResponse response = HttpRequest(server.Url("/empty")).GetResponse();
    EXPECT_EQ(response.ContentLength(), 0);
    char buffer[16];
    EXPECT_EQ(response.Read(buffer, sizeof buffer), 0u);
}

TEST_F(HttpClient, StalledBodyFailsTheReadAfterTheReadTimeout)
{
    Resource resource { PatternBytes(100'000) };
    // The server sends the first 20000 bytes and then holds the connection open until it stops, so
    // only the read timeout can end the loop.
    resource.stallAfter = 20'000;
    server.Serve("/stall", resource);
    HttpResponse response = HttpRequest(server.Url("/stall")).GetResponse();
    // The read timeout is set on the response after the head has arrived, separately from the
    // request's timeout.
    response.SetReadTimeout(500ms);
    std::size_t received = 0;
    char buffer[16384];
    auto start = Clock::Now();
    // The loop has no exit of its own; only a failure thrown from Read ends it.
    auto failure = FailureOf([&] {
        for (;;)
            received += response.Read(buffer, sizeof buffer);
    });
    EXPECT_EQ(failure.Kind(), FailureKind::Timeout) << failure.what();
    EXPECT_GE(Clock::Now() - start, 500ms);
    // Every byte sent before the stall must have arrived before the timeout fires.
    EXPECT_EQ(received, 20'000u);
}

TEST(HttpClientTimeouts, ServerThatAcceptsAndNeverAnswersFailsTheRequestAfterItsTimeout)
{
    nettest::SilentListener silent;
    // The listener never accepts or answers, so the connection is made but the head never comes
    // and GetResponse must give up once the timeout has passed.
    HttpRequest request("http://127.0.0.1:" + std::to_string(silent.Port()) + "/rest/ping.view");
    request.SetTimeout(500ms);
    auto start = Clock::Now();
    auto failure = FailureOf([&] { request.GetResponse(); });
    EXPECT_EQ(failure.Kind(), FailureKind::Timeout) << failure.what();
    EXPECT_GE(Clock::Now() - start, 500ms);
}

TEST(HttpClientTimeouts, ListenerWithFullBacklogFailsTheConnectAfterTheTimeout)
{
    // With no room in the accept queue the kernel drops the handshake, so the connect itself
    // never completes.
    nettest::SilentListener silent(0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(silent.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The filler connection takes the listener's room, so the request's own handshake has nowhere
    // to go.
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    HttpRequest request("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    request.SetTimeout(500ms);
    auto start = Clock::Now();
    auto failure = FailureOf([&] { request.GetResponse(); });
    EXPECT_EQ(failure.Kind(), FailureKind::Timeout) << failure.what();
    EXPECT_GE(Clock::Now() - start, 500ms);
    // The filler stays connected until the end, so the queue stays full for the whole request.
    close(filler);
}

TEST_F(HttpClient, DelayedHeadWithinTheTimeoutArrives)
{
    Resource resource { PatternBytes(10) };
    // A 200 ms head delay under a 20 s timeout must simply be waited out.
    resource.headDelay = 200ms;
    server.Serve("/slow", resource);
    HttpRequest request(server.Url("/slow"));
    request.SetTimeout(20s);
    HttpResponse response = request.GetResponse();
    EXPECT_EQ(ReadAll(response), *resource.body);
}

TEST_F(HttpClient, BodyCutShortFailsTheReadAsANetworkFailure)
{
    Resource resource { PatternBytes(100'000) };
    // The server announces all 100000 bytes but closes after sending 30000, so the client must
    // report a short body as a Network failure instead of a clean end.
    resource.dropAfter = 30'000;
    server.Serve("/drop", resource);
    HttpResponse response = HttpRequest(server.Url("/drop")).GetResponse();
    std::size_t received = 0;
    char buffer[16384];
    auto failure = FailureOf([&] {
        for (;;) {
            std::size_t n = response.Read(buffer, sizeof buffer);
            if (n == 0)
                return; // an early end would go unnoticed: FailureOf then reports it
            received += n;
        }
    });
    EXPECT_EQ(failure.Kind(), FailureKind::Network) << failure.what();
    EXPECT_EQ(received, 30'000u);
}

TEST(HttpClientConnections, RefusedConnectionIsANetworkFailure)
{
    int port = 0;
    {
        nettest::SilentListener closed; // a port that nobody listens on once this is gone
        port = closed.Port();
    }
    // A refused connect fails straight away as Network, unlike the silent listener's Timeout.
    auto failure = FailureOf(
        [&] { HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/").GetResponse(); });
    EXPECT_EQ(failure.Kind(), FailureKind::Network) << failure.what();
}

// One keep-alive setting: the Connection header the server must see and how many TCP connections
// three requests may open.
struct KeepAliveCase {
    bool keepAlive;
    int connections;
    const char* connectionHeader;
};

TEST(HttpClientConnections, KeepAliveDecidesWhetherRequestsShareAConnection)
{
    const KeepAliveCase cases[] = { { false, 3, "close" }, { true, 1, "" } };
    for (const auto& c : cases) {
        // A fresh server per case, so Connections counts only that case's requests.
        LoopbackServer fresh;
        fresh.Serve("/cover", Resource { PatternBytes(5000) });
        for (int i = 0; i < 3; ++i) {
            HttpRequest request(fresh.Url("/cover"));
            // With keep-alive off the client sends "Connection: close" and the server closes after
            // each reply, giving 3 connections; with it on no header is sent and all three
            // requests share 1.
            request.SetKeepAlive(c.keepAlive);
            HttpResponse response = request.GetResponse();
            // Each body is read to its end before the next request is made.
            EXPECT_EQ(ReadAll(response).size(), 5000u);
            EXPECT_EQ(fresh.LastConnectionHeader(), c.connectionHeader);
        }
        EXPECT_EQ(fresh.Requests(), 3);
        EXPECT_EQ(fresh.Connections(), c.connections) << "keep-alive " << c.keepAlive;
    }
}

TEST_F(HttpClient, IdlePooledConnectionIsNotReusedAfterTheMaxIdleTime)
{
    platform::HttpConnectionManager::SetMaxIdleTime(1000);
    server.Serve("/ping", Resource { PatternBytes(100) });
    auto fetch = [&] {
        HttpResponse response = HttpRequest(server.Url("/ping")).GetResponse();
        ReadAll(response);
    };
    // Two fetches in a row must share the one pooled connection.
    fetch();
    fetch();
    EXPECT_EQ(server.Connections(), 1);
    // The pool counts idle time in whole real seconds and drops a connection idle for more
    // than the limit, so wait well past two real seconds whatever the clock's scale.
    Clock::Sleep(std::chrono::duration_cast<Clock::duration>(2500ms * Clock::Scale()));
    // After the idle wait the pooled connection is too old, so this fetch must open a second one.
    fetch();
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(HttpClient, ReaderThatStopsReadingHoldsTheServerBack)
{
    // A 64 MiB body is far more than socket buffers can hold, so a client that stops reading must
    // stall the server's writes.
    constexpr std::size_t Size = 64u * 1024u * 1024u;
    auto body = PatternBytes(Size);
    server.Serve("/big", Resource { body });
    HttpResponse response = HttpRequest(server.Url("/big")).GetResponse();
    std::string received(16384, '\0');
    std::size_t n = response.Read(received.data(), received.size());
    received.resize(n);
    // The server flags its writer as blocked once a body write has waited 300 ms (program time)
    // for room.
    ASSERT_TRUE(server.WaitUntilWriterBlocked(30s));
    // Socket buffers on both sides hold a few megabytes; the client itself keeps one chunk.
    EXPECT_LT(server.BodyBytesSent(), 16u * 1024u * 1024u);
    // Once reading resumes the server's writes continue, and the rest joined onto the first chunk
    // must equal the whole body.
    received += ReadAll(response);
    EXPECT_TRUE(received == *body);
}

TEST_F(HttpClient, ClosingEarlyEndsTheTransferAndLeavesTheClientUsable)
{
    server.Serve("/big", Resource { PatternBytes(32u * 1024u * 1024u) });
    server.Serve("/small", Resource { PatternBytes(10) });
    HttpResponse response = HttpRequest(server.Url("/big")).GetResponse();
    char buffer[16384];
    ASSERT_GT(response.Read(buffer, sizeof buffer), 0u);
    response.Close();
    // A second Close is harmless; only reading after Close fails, with InvalidOperation.
    response.Close();
    EXPECT_EQ(FailureOf([&] { response.Read(buffer, sizeof buffer); }).Kind(),
        FailureKind::InvalidOperation);
    HttpResponse next = HttpRequest(server.Url("/small")).GetResponse();
    EXPECT_EQ(ReadAll(next).size(), 10u);
    // The cut-off connection was not pooled.
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(HttpClient, ErrorStatusFailsOnlyWhenTheCallerAsks)
{
    // Nothing is served at /missing, so the server answers 404 with the body "not found".
    HttpRequest request(server.Url("/missing"));
    HttpResponse response = request.GetResponse();
    EXPECT_EQ(response.StatusCode(), 404);
    // No total size is given for an error reply, although the server sends a Content-Length for
    // it.
    EXPECT_FALSE(response.TotalSize().has_value());
    EXPECT_EQ(ReadAll(response), "not found");

    // The same request object is reused; with the flag set, the same 404 now throws instead of
    // giving a response.
    request.SetFailOnErrorStatus(true);
    try {
        request.GetResponse();
        ADD_FAILURE() << "no failure for status 404";
    } catch (const platform::HttpStatusFailure& failure) {
        EXPECT_EQ(failure.Status(), 404);
        EXPECT_EQ(failure.Kind(), FailureKind::Network);
    }
}

TEST_F(HttpClient, WholeBodyLoadsUpToItsLimitAndFailsCleanlyBeyondIt)
{
    auto body = PatternBytes(10'000);
    server.Serve("/reply", Resource { body });
    HttpRequest request(server.Url("/reply"));
    // A limit equal to the body's size still loads it; one byte less fails as Format.
    EXPECT_EQ(platform::LoadBody(request, 10'000), *body);
    auto failure = FailureOf([&] { platform::LoadBody(request, 9'999); });
    EXPECT_EQ(failure.Kind(), FailureKind::Format);

    // Counted while reading as well, for a body that turns out larger than announced.
    HttpResponse response = request.GetResponse();
    char first[100];
    response.Read(first, sizeof first);
    // 100 bytes are already read, so the remaining 9900 exceed the 5000 limit; after that failure
    // the response can no longer be read.
    EXPECT_EQ(
        FailureOf([&] { platform::ReadWholeBody(response, 5'000); }).Kind(), FailureKind::Format);
    EXPECT_EQ(FailureOf([&] { response.Read(first, sizeof first); }).Kind(),
        FailureKind::InvalidOperation);

    // Missing replies fail rather than load their error page.
    EXPECT_THROW(platform::LoadBody(HttpRequest(server.Url("/missing")), 10'000),
        platform::HttpStatusFailure);
}

// A whole-body load holds to a pace, not to a deadline: a long reply on a slow but steady link
// comes whole, a trickle fails, and no reply runs on past ten of its time-outs.
TEST_F(HttpClient, WholeBodyLoadFailsOnlyWhenTheBodyFallsBelowItsPaceOrRunsTooLong)
{
    // One pacing case: body size, the server's pace, the request timeout, and whether the load
    // must succeed.
    struct Case {
        const char* name;
        std::size_t size;
        Resource::Pace pace;
        Clock::duration timeout;
        bool whole;
    };
    // Steady: 80 KiB in 4 KiB pieces is 20 pieces with 19 waits of 100 ms, about 1.9 s. Trickle:
    // 16 bytes per 100 ms would take over 600 s for 100 KiB. Endless: 100 pieces take about 9.9 s
    // against ten 300 ms time-outs, 3 s.
    for (const Case& c : std::vector<Case> {
             // Twice the time-out at 40 times the pace.
             { "steady", 80 * 1024, { 4 * 1024, 100ms }, 1s, true },
             { "trickle", 100 * 1024, { 16, 100ms }, 1s, false },
             // Three times the longest a reply may take, at a hundred times the pace.
             { "endless", 400 * 1024, { 4 * 1024, 100ms }, 300ms, false },
         }) {
        SCOPED_TRACE(c.name);
        Resource resource { PatternBytes(c.size) };
        resource.pace = c.pace;
        // Each case gets its own path, so the resources don't replace one another.
        const std::string path = std::string("/") + c.name;
        server.Serve(path, resource);
        HttpRequest request(server.Url(path));
        request.SetTimeout(c.timeout);
        if (c.whole) {
            EXPECT_EQ(platform::LoadBody(request, c.size), *resource.body);
        } else {
            auto failure = FailureOf([&] { platform::LoadBody(request, c.size); });
            EXPECT_EQ(failure.Kind(), FailureKind::Timeout) << failure.what();
        }
    }
}

TEST_F(HttpClient, ReadersOnSeveralThreadsShareThePoolAndEachGetTheirOwnBody)
{
    constexpr int Threads = 4;
    std::vector<std::shared_ptr<const std::string>> bodies;
    for (int i = 0; i < Threads; ++i) {
        // The body sizes differ by 7919 bytes, so a thread that got another thread's body would
        // fail on length alone.
        bodies.push_back(PatternBytes(300'000 + static_cast<std::size_t>(i) * 7'919));
        server.Serve("/track" + std::to_string(i), Resource { bodies.back() });
    }
    // The threads only count mismatches, and the count is checked after all of them have joined.
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> readers;
    for (int i = 0; i < Threads; ++i) {
        readers.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                HttpRequest request(server.Url("/track" + std::to_string(i)));
                // SetRange with no end asks for the tail from round * 1000, which must match the
                // body from that offset on.
                request.SetRange(static_cast<std::int64_t>(round) * 1000);
                HttpResponse response = request.GetResponse();
                if (ReadAll(response)
                    != bodies[static_cast<std::size_t>(i)]->substr(
                        static_cast<std::size_t>(round) * 1000))
                    ++mismatches;
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Four threads times five rounds: 20 requests.
    EXPECT_EQ(server.Requests(), Threads * 5);
}

TEST(HttpClientFailureTexts, NeverCarryTheQuery)
{
    const std::string query = "?u=me&p=enc:736563726574";
    LoopbackServer server;
    nettest::SilentListener silent;
    int closedPort = 0;
    {
        nettest::SilentListener closed;
        closedPort = closed.Port();
    }
    // Four failure paths: a 404 status failure, a head timeout on the silent port, a refused
    // connection, and an unsupported scheme.
    const std::string urls[] = {
        server.Url("/missing" + query),
        "http://127.0.0.1:" + std::to_string(silent.Port()) + "/rest/ping.view" + query,
        "http://127.0.0.1:" + std::to_string(closedPort) + "/rest/ping.view" + query,
        "ftp://127.0.0.1/x" + query,
    };
    for (const auto& url : urls) {
        HttpRequest request(url);
        // 300 ms keeps the silent-listener case short.
        request.SetTimeout(300ms);
        request.SetFailOnErrorStatus(true);
        auto failure = FailureOf([&] { request.GetResponse(); });
        std::string text = failure.what();
        // The failure text may not contain the query's value or its user field.
        EXPECT_EQ(text.find("736563726574"), std::string::npos) << text;
        EXPECT_EQ(text.find("u=me"), std::string::npos) << text;
    }
}

} // namespace
