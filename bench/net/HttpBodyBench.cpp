// A 50 MB body read through the pull-based stream in 16 KiB pieces, as the stream worker reads,
// against a plain libcurl easy transfer of the same URL with the curl tool's receive buffer. The
// first row's reference copies each piece curl hands it into a 16 KiB buffer, the least a reader
// that keeps the bytes does (the curl tool writes them out); the second row's discards them
// untouched, the floor no reader reaches. Both sides run in turns in this binary against one
// loopback server thread that answers every request with one sendfile of the body, so the
// clients are what is timed. Each transfer, on both sides, has a connection of its own: a
// kept-alive one keeps its flow's handling in the kernel for the whole run, which favoured one
// side or the other by up to a third from run to run; the connection's set-up is timed on both.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t BodyBytes = 50u * 1000u * 1000u;
constexpr std::size_t ReadBytes = 16384;
constexpr long CurlToolBufferBytes = 100 * 1024;

// Serves the body from a memory file on any number of connections, all from one thread, for the
// life of the program; the pairs' requests come one at a time.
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
        std::thread([this] { Serve(); }).detach();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/body"; }

private:
    void Serve() const
    {
        std::map<int, std::string> input; // what each connection sent since its last request
        for (;;) {
            std::vector<pollfd> watched { pollfd { listener, POLLIN, 0 } };
            for (const auto& [fd, text] : input)
                watched.push_back(pollfd { fd, POLLIN, 0 });
            if (poll(watched.data(), watched.size(), -1) <= 0)
                continue;
            if (watched[0].revents & POLLIN) {
                int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    input[fd];
            }
            for (std::size_t i = 1; i < watched.size(); ++i)
                if (watched[i].revents != 0 && !Answer(watched[i].fd, input[watched[i].fd])) {
                    close(watched[i].fd);
                    input.erase(watched[i].fd);
                }
        }
    }

    // Reads what the connection sent and answers each whole request; false once it closed.
    bool Answer(int fd, std::string& input) const
    {
        char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        input.append(chunk, std::size_t(n));
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: "
            + std::to_string(BodyBytes) + "\r\n\r\n";
        for (auto end = input.find("\r\n\r\n"); end != std::string::npos;
             end = input.find("\r\n\r\n")) {
            input.erase(0, end + 4);
            if (send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_MORE) < 0)
                return false;
            off_t offset = 0;
            while (std::size_t(offset) < BodyBytes)
                if (sendfile(fd, body, &offset, BodyBytes - std::size_t(offset)) <= 0)
                    return false;
        }
        return true;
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

std::size_t CopyToReader(char* data, std::size_t size, std::size_t count, void* reader)
{
    std::size_t n = size * count;
    // curl hands pieces of at most 16 KiB: each fits the reader's buffer.
    std::memcpy(reader, data, std::min(n, ReadBytes));
    return n;
}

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
    platform::HttpRequest request(url);
    request.SetKeepAlive(false);
    platform::HttpResponse response = request.GetResponse();
    std::size_t total = 0;
    while (std::size_t n = response.Read(buffer, ReadBytes))
        total += n;
    response.Close();
    double ms = bench::MillisecondsSince(start);
    if (total != BodyBytes)
        throw std::runtime_error("the body came short");
    return ms;
}

using WriteFunction = std::size_t (*)(char*, std::size_t, std::size_t, void*);

void BodyOf50MB(benchmark::State& state, WriteFunction reference, const char* referenceName)
{
    std::string url;
    try {
        url = Server().Url();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    auto buffer = std::make_unique<char[]>(ReadBytes);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, reference);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, buffer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, CurlToolBufferBytes);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    bench::PairedRuns runs;
    try {
        // One pair unmeasured, so the server's and curl's first-use costs fall outside.
        PullStreamIn16KiBReads(url, buffer.get());
        PlainEasyTransfer(easy);
        for (auto _ : state)
            bench::MeasurePair(
                runs, [&] { return PullStreamIn16KiBReads(url, buffer.get()); },
                [&] { return PlainEasyTransfer(easy); });
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
    curl_easy_cleanup(easy);
    runs.Report(state, "ms", referenceName);
}

} // namespace

BENCHMARK_CAPTURE(BodyOf50MB, IntoAReader, CopyToReader,
    "libcurl easy transfer with the curl tool's buffer copying each piece for its reader")
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BodyOf50MB, Discarded, Discard,
    "libcurl easy transfer with the curl tool's buffer discarding the body")
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
