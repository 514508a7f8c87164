// Throughput of the pull-based body stream read in 16 KiB pieces, against a plain libcurl easy
// transfer of the same URL that discards what it receives. Both run in this binary against
// the same in-process loopback server; the client's benchmark reports its rate as a ratio to
// the reference measured just before it.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::size_t BodyBytes = 50u * 1000u * 1000u;
constexpr std::size_t ReadBytes = 16384;

nettest::LoopbackServer& Server()
{
    static nettest::LoopbackServer* server = [] {
        auto* s = new nettest::LoopbackServer();
        s->Serve("/body", nettest::Resource(std::make_shared<const std::string>(BodyBytes, 'x')));
        return s;
    }();
    return *server;
}

double referenceBytesPerSecond = 0;

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void PlainEasyTransfer(benchmark::State& state)
{
    std::string url = Server().Url("/body");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (curl_easy_perform(easy) != CURLE_OK)
            throw std::runtime_error("the reference transfer failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    curl_easy_cleanup(easy);
    referenceBytesPerSecond
        = static_cast<double>(BodyBytes) * static_cast<double>(state.iterations()) / seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(BodyBytes * state.iterations()));
}

void PullStreamIn16KiBReads(benchmark::State& state)
{
    std::string url = Server().Url("/body");
    auto buffer = std::make_unique<char[]>(ReadBytes);
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        platform::HttpResponse response = platform::HttpRequest(url).GetResponse();
        std::size_t total = 0;
        while (std::size_t n = response.Read(buffer.get(), ReadBytes))
            total += n;
        response.Close();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (total != BodyBytes)
            throw std::runtime_error("the body came short");
    }
    double bytesPerSecond
        = static_cast<double>(BodyBytes) * static_cast<double>(state.iterations()) / seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(BodyBytes * state.iterations()));
    if (referenceBytesPerSecond > 0)
        state.counters["ratio_to_plain_curl"] = bytesPerSecond / referenceBytesPerSecond;
}

} // namespace

// Registered in this order so the reference is measured first.
BENCHMARK(PlainEasyTransfer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(PullStreamIn16KiBReads)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

BENCHMARK_MAIN();
