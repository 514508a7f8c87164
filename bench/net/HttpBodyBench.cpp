// A 50 MB body read through the pull-based stream in 16 KiB pieces, against a plain libcurl easy
// transfer of the same URL that discards what it receives, with the receive buffer the curl
// command-line tool uses. Both run in turns in this binary against the same loopback server,
// which answers every request with one sendfile of the body, so the clients are what is timed.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t BodyBytes = 50u * 1000u * 1000u;
constexpr std::size_t ReadBytes = 16384;
constexpr long CurlToolBufferBytes = 100 * 1024;

// Serves the body from a memory file on keep-alive connections, one thread per connection, for
// the life of the program.
class SendfileServer {
public:
    SendfileServer()
    {
        body = memfd_create("calyxo-bench-body", MFD_CLOEXEC);
        if (body < 0 || ftruncate(body, BodyBytes) != 0)
            throw std::runtime_error("no memory file for the body");
        std::string bytes(1 << 20, 'x');
        for (std::size_t at = 0; at < BodyBytes; at += bytes.size())
            if (pwrite(body, bytes.data(), std::min(bytes.size(), BodyBytes - at), off_t(at)) < 0)
                throw std::runtime_error("the body could not be written");
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || listen(listener, 16) != 0
            || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        port = ntohs(address.sin_port);
        std::thread([this] {
            for (;;) {
                int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    std::thread([this, fd] { Serve(fd); }).detach();
            }
        }).detach();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/body"; }

private:
    void Serve(int fd) const
    {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: "
            + std::to_string(BodyBytes) + "\r\n\r\n";
        std::string input;
        char chunk[4096];
        for (;;) {
            while (input.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(fd);
                    return;
                }
                input.append(chunk, std::size_t(n));
            }
            input.erase(0, input.find("\r\n\r\n") + 4);
            if (send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_MORE) < 0)
                break;
            off_t offset = 0;
            while (std::size_t(offset) < BodyBytes)
                if (sendfile(fd, body, &offset, BodyBytes - std::size_t(offset)) <= 0)
                    break;
        }
        close(fd);
    }

    int body = -1;
    int listener = -1;
    int port = 0;
};

const SendfileServer& Server()
{
    static const SendfileServer* server = new SendfileServer();
    return *server;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

double PlainEasyTransfer(CURL* easy)
{
    auto start = bench::BenchClock::now();
    if (curl_easy_perform(easy) != CURLE_OK)
        throw std::runtime_error("the reference transfer failed");
    return bench::MillisecondsSince(start);
}

double PullStreamIn16KiBReads(const std::string& url, char* buffer)
{
    auto start = bench::BenchClock::now();
    platform::HttpResponse response = platform::HttpRequest(url).GetResponse();
    std::size_t total = 0;
    while (std::size_t n = response.Read(buffer, ReadBytes))
        total += n;
    response.Close();
    double ms = bench::MillisecondsSince(start);
    if (total != BodyBytes)
        throw std::runtime_error("the body came short");
    return ms;
}

void BodyOf50MB(benchmark::State& state)
{
    std::string url;
    try {
        url = Server().Url();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, CurlToolBufferBytes);
    auto buffer = std::make_unique<char[]>(ReadBytes);
    bench::PairedRuns runs;
    try {
        for (auto _ : state)
            bench::MeasurePair(
                runs, [&] { return PullStreamIn16KiBReads(url, buffer.get()); },
                [&] { return PlainEasyTransfer(easy); });
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
    curl_easy_cleanup(easy);
    runs.Report(
        state, "ms", "libcurl easy transfer with the curl tool's buffer discarding the body");
}

} // namespace

BENCHMARK(BodyOf50MB)->Iterations(11)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
