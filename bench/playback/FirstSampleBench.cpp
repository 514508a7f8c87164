// From a play request to the first sample reaching the sink, for a track that is not cached,
// streamed from the fixture music server over loopback: the stream worker with a new player, as
// the controller starts it, against the mpg123 program playing the same URL (its first decoded
// bytes on its standard output). In turns.
//
// Our sink is the WAV-capture output writing into a pipe this program reads, so the first bytes
// past the header mark the first sample; the pipe ends as the program ends.

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/PasswordEncoding.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/xml/XmlDocument.h"
#include "playback/StreamingPlayback.h"

#include "support/PairedRuns.h"
#include "support/Process.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t WavHeaderBytes = 44;

// A temporary folder, removed with everything in it.
struct TemporaryFolder {
    fs::path path = Make();

    ~TemporaryFolder()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }

    static fs::path Make()
    {
        std::string pattern = (fs::temp_directory_path() / "calyxo-first-sample-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        return pattern;
    }
};

// The fixture music server, ended however the benchmark leaves.
struct ServerProcess {
    pid_t pid = -1;

    ~ServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            bench::Reap(pid);
        }
    }
};

// The time of the first bytes that reach a pipe after Arm.
class PipeWatch {
public:
    PipeWatch()
    {
        if (pipe(fds) != 0)
            throw std::runtime_error("no pipe");
        // Reads until the program ends: the sink keeps the pipe open for the process's life.
        std::thread([this] { Read(); }).detach();
    }

    int WriteEnd() const { return fds[1]; }

    void Arm()
    {
        std::lock_guard lock(mutex);
        first.reset();
        armed = true;
    }

    std::optional<bench::BenchClock::time_point> Wait(std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, timeout, [&] { return first.has_value(); });
        armed = false;
        return first;
    }

private:
    void Read()
    {
        std::vector<char> buffer(1 << 16);
        std::size_t header = WavHeaderBytes; // the capture file's header, written at its start
        for (;;) {
            ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
            if (n <= 0)
                return;
            std::size_t payload = std::size_t(n);
            std::size_t skipped = std::min(header, payload);
            header -= skipped;
            payload -= skipped;
            if (payload == 0)
                continue;
            std::lock_guard lock(mutex);
            if (armed && !first) {
                first = bench::BenchClock::now();
                arrived.notify_all();
            }
        }
    }

    int fds[2] = { -1, -1 };
    std::mutex mutex;
    std::condition_variable arrived;
    bool armed = false; // guarded by mutex
    std::optional<bench::BenchClock::time_point> first; // guarded by mutex
};

struct Fixture {
    // Members end in reverse order, also when the constructor fails: the server before its folder.
    TemporaryFolder temporary;
    const fs::path& folder = temporary.path;
    // Never freed: its reader runs to the end of the program.
    PipeWatch& sink = *new PipeWatch;
    ServerProcess server;
    std::string baseUrl;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<NavItem> song;
    std::string streamUrl;

    Fixture()
    {
        setenv("CALYXO_HOME", (folder / "home").c_str(), 1);
        fs::create_directories(folder / "home");
        std::string sinkPath = "wav:/proc/self/fd/" + std::to_string(sink.WriteEnd());
        setenv("CALYXO_AUDIO", sinkPath.c_str(), 1);
        StartServer();
        std::thread([] { platform::RunLoop::Main().Run(); }).detach();
        platform::RunLoop::Main().PostAndWait([] {});

        app = std::make_shared<AppDelegate>();
        app->SetAccount({ baseUrl, "bench", EncodedPasswordField("secret") });
        app->cacheLimitGb = 1;
        FindSong();
        streamUrl = IdRequestAddress(StreamRequestTemplate, app->Account(), song->id);
    }

    void StartServer()
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe");
        server.pid
            = bench::Spawn({ CALYXO_TEST_SERVER, "--library", (folder / "library").string(),
                               "--generate", "1", "--user", "bench", "--password", "secret" },
                out[1]);
        close(out[1]);
        std::FILE* lines = fdopen(out[0], "r");
        char line[512] = {};
        if (!std::fgets(line, sizeof line, lines))
            throw std::runtime_error("the fixture server printed no address");
        baseUrl = line;
        while (!baseUrl.empty() && (baseUrl.back() == '\n' || baseUrl.back() == '\r'))
            baseUrl.pop_back();
    }

    void FindSong()
    {
        std::string address
            = ParametersRequestAddress(RandomSongsRequestTemplate, app->Account(), "&size=1");
        platform::HttpResponse response = platform::HttpRequest(address).GetResponse();
        std::string body;
        char chunk[16384];
        while (std::size_t n = response.Read(chunk, sizeof chunk))
            body.append(chunk, n);
        auto songs = platform::XmlDocument::Parse(body).Root().Select("//*[local-name()='song']");
        if (songs.empty())
            throw std::runtime_error("the fixture server gave no song: " + body.substr(0, 300));
        song = std::make_shared<NavItem>(
            songs[0].Attribute("title").value_or("song"), songs[0].Attribute("id").value_or(""));
    }

    // The stream worker feeding a new player, as a play request starts it, until the sink
    // takes its first sample; then the player is let go.
    double Ours()
    {
        std::error_code error;
        fs::remove_all(folder / "home" / AudioCacheFolder, error);
        sink.Arm();
        auto start = bench::BenchClock::now();
        auto player = std::make_shared<StreamingPlayback>();
        player->item = song;
        player->durationSeconds = song->durationSeconds;
        app->player = player;
        auto worker = platform::BackgroundWorker::Create();
        worker->AddDoWork([app = app](platform::BackgroundWorker& running,
                              platform::BackgroundWorker::DoWorkEventArgs& args) {
            app->RunStreamTrack(running, args);
        });
        worker->RunWorkerAsync(player);
        auto first = sink.Wait(10s);
        player->Shutdown();
        app->player = std::shared_ptr<StreamingPlayback>();
        while (!player->cleanedUp)
            std::this_thread::sleep_for(1ms);
        // The sink plays out what it took before the stop.
        std::this_thread::sleep_for(100ms);
        if (!first)
            throw std::runtime_error("no sample reached the sink");
        return std::chrono::duration<double, std::milli>(*first - start).count();
    }

    // The mpg123 program on the same URL: from its start to its first decoded bytes.
    double Reference()
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe");
        auto start = bench::BenchClock::now();
        pid_t pid = bench::Spawn({ "mpg123", "-q", "-s", streamUrl }, out[1]);
        close(out[1]);
        char byte;
        ssize_t n = ::read(out[0], &byte, 1);
        double ms = bench::MillisecondsSince(start);
        kill(pid, SIGKILL);
        close(out[0]);
        bench::Reap(pid);
        if (n != 1)
            throw std::runtime_error("the mpg123 program gave no sample");
        return ms;
    }
};

void FirstSampleUncached(benchmark::State& state)
{
    try {
        Fixture fixture;
        // The process's audio output and the first connection are made once, before timing.
        fixture.Ours();
        fixture.Reference();
        bench::PairedRuns runs;
        for (auto _ : state)
            bench::MeasurePair(
                runs, [&] { return fixture.Ours(); }, [&] { return fixture.Reference(); });
        runs.Report(state, "ms", "the mpg123 program playing the same URL");
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}
BENCHMARK(FirstSampleUncached)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
