// A 50 MB body read through the pull-based stream in 16 KiB pieces, against a plain libcurl easy
// transfer of the same URL that discards what it receives. Both run in turns in this binary
// against the same in-process loopback server.

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include "support/LoopbackServer.h"
#include "support/PairedRuns.h"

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
    std::string url = Server().Url("/body");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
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
    runs.Report(state, "ms", "plain libcurl transfer discarding the body");
}

} // namespace

BENCHMARK(BodyOf50MB)->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
