// From a tap on a queue row to the first sample reaching the sink, for tracks that are not
// cached, streamed from the fixture music server over loopback, against the mpg123 program
// playing the same URL from its process start (its first decoded bytes on its standard output).
// In turns.
//
// Ours is the program freshly started in its window on a private X server, with a saved queue
// and the server in its settings, as a person leaves it. Once the launched screen is drawn and
// settled, a click on a row goes into the window's event queue; the time runs from there through
// the program's input handling, its start of the track, the request, the parsing and decoding,
// to the first sample that its WAV output writes into a pipe this program reads. Not included:
// the program's own launch, which the mpg123 program's side does include (its start, its
// libraries, its connection).
//
// FirstTapInFreshProgram is the first tap after launch: nothing has played, the audio output and
// every connection are whatever the launch made of them. LaterTapInSameProgram is a tap on
// another uncached row of the same window, after the first track played and was stopped.

#include "core/NavItem.h"
#include "core/PasswordEncoding.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSerializer.h"

#include "support/PairedRuns.h"
#include "support/Process.h"

#include "VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t WavHeaderBytes = 44;
constexpr int Pairs = 7;
// The rows tapped: the first, then one that is neither the first nor the one fetched ahead of it.
constexpr int FirstRow = 0;
constexpr int LaterRow = 3;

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

// A started program, killed and reaped however the benchmark leaves.
struct ChildProcess {
    pid_t pid = -1;

    ~ChildProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            bench::Reap(pid);
        }
    }
};

struct Pipe {
    int read = -1;
    int write = -1;

    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (read >= 0)
            close(read);
        read = -1;
    }
    void CloseWrite()
    {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

// One line from fd, without its end; nothing at the end of the stream or after the time-out.
std::optional<std::string> ReadLine(int fd, std::chrono::seconds timeout)
{
    std::string line;
    auto deadline = bench::BenchClock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - bench::BenchClock::now());
        pollfd wait { fd, POLLIN, 0 };
        if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
            return std::nullopt;
        char c;
        if (::read(fd, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
}

// The time of the first sample that reaches the WAV pipe after Arm. The first bytes the output
// writes are the file's header; after that, every write is samples (each followed by the
// header again, which a pipe cannot seek back to).
class SinkWatch {
public:
    explicit SinkWatch(int fd)
        : fd(fd)
        , reader([this] { Read(); })
    {
    }
    ~SinkWatch() { reader.join(); }

    // Returns once every byte written so far has been read: what comes after is new.
    void Arm()
    {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                int pending = 0;
                if (waiting && ioctl(fd, FIONREAD, &pending) == 0 && pending == 0) {
                    first.reset();
                    armed = true;
                    return;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    std::optional<bench::BenchClock::time_point> Wait(std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, timeout, [&] { return first.has_value(); });
        armed = false;
        return first;
    }

private:
    // Ends when the program ends and the pipe closes.
    void Read()
    {
        std::vector<char> buffer(1 << 16);
        std::size_t header = WavHeaderBytes;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                waiting = true;
            }
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            auto now = bench::BenchClock::now();
            std::lock_guard lock(mutex);
            waiting = false;
            if (n <= 0)
                return;
            std::size_t skipped = std::min(header, std::size_t(n));
            header -= skipped;
            if (std::size_t(n) > skipped && armed && !first) {
                first = now;
                arrived.notify_all();
            }
        }
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable arrived;
    bool waiting = false; // guarded by mutex: the reader is in read() or about to be
    bool armed = false; // guarded by mutex
    std::optional<bench::BenchClock::time_point> first; // guarded by mutex
    std::thread reader;
};

struct Fixture {
    // Members end in reverse order: the server before its folder.
    TemporaryFolder temporary;
    const fs::path& folder = temporary.path;
    std::unique_ptr<render_test::VirtualDisplay> display;
    ChildProcess server;
    ServerAccount account;
    std::vector<std::shared_ptr<NavItem>> songs;
    std::string queueText;
    std::string settingsText;

    Fixture()
    {
        std::string whyNot;
        display = render_test::VirtualDisplay::Start(whyNot);
        if (!display)
            throw std::runtime_error("no virtual display: " + whyNot);
        StartServer();
        FindSongs();
        queueText = platform::XmlSerializer::Write(songs);
        settingsText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppSettingsList><AppSettings>"
                       "<server1><address>"
            + account.serverAddress
            + "</address><userName>bench</userName><password>secret</password></server1>"
              "</AppSettings></AppSettingsList>\n";
    }

    void StartServer()
    {
        Pipe out;
        server.pid
            = bench::Spawn({ CALYXO_TEST_SERVER, "--library", (folder / "library").string(),
                               "--generate", "6", "--user", "bench", "--password", "secret" },
                { { out.write, STDOUT_FILENO } });
        out.CloseWrite();
        auto line = ReadLine(out.read, 60s);
        if (!line)
            throw std::runtime_error("the fixture server printed no address");
        while (!line->empty() && line->back() == '\r')
            line->pop_back();
        account = { *line, "bench", EncodedPasswordField("secret") };
    }

    void FindSongs()
    {
        std::string address
            = ParametersRequestAddress(RandomSongsRequestTemplate, account, "&size=6");
        platform::HttpResponse response = platform::HttpRequest(address).GetResponse();
        std::string body;
        char chunk[16384];
        while (std::size_t n = response.Read(chunk, sizeof chunk))
            body.append(chunk, n);
        for (const auto& element :
            platform::XmlDocument::Parse(body).Root().Select("//*[local-name()='song']"))
            songs.push_back(NavItemFromXml(element));
        if (songs.size() <= std::size_t(LaterRow))
            throw std::runtime_error(
                "the fixture server gave too few songs: " + body.substr(0, 300));
    }

    std::string StreamUrl(int row) const
    {
        return IdRequestAddress(StreamRequestTemplate, account, songs[std::size_t(row)]->id);
    }

    // A documents folder as a person leaves it: the settings and the queue, nothing cached.
    fs::path FreshHome()
    {
        fs::path home = folder / "home";
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(home / "settings.xml", std::ios::binary) << settingsText;
        std::ofstream(home / "queue.xml", std::ios::binary) << queueText;
        return home;
    }

    struct Taps {
        double firstMs = 0;
        double laterMs = 0;
    };

    // One start of the program, both taps, and its end.
    Taps Ours()
    {
        fs::path home = FreshHome();
        Pipe commands, answers, samples;
        // The output writes into the pipe as its WAV file, through the descriptor it inherits.
        constexpr int SinkFd = 3;
        ChildProcess program;
        program.pid = bench::Spawn({ FIRST_TAP_PROGRAM },
            { { commands.read, STDIN_FILENO }, { answers.write, STDOUT_FILENO },
                { samples.write, SinkFd } },
            { "CALYXO_HOME=" + home.string(),
                "CALYXO_AUDIO=wav:/proc/self/fd/" + std::to_string(SinkFd),
                "CALYXO_RESOURCES=" CALYXO_BUNDLE, "CALYXO_HEADLESS=",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/calyxo-no-bus" });
        commands.CloseRead();
        answers.CloseWrite();
        samples.CloseWrite();
        SinkWatch sink(samples.read);
        auto say = [&](const std::string& command) {
            std::string line = command + "\n";
            if (::write(commands.write, line.data(), line.size()) != ssize_t(line.size()))
                throw std::runtime_error("the program takes no commands");
        };
        auto expect = [&](std::string_view word) {
            auto line = ReadLine(answers.read, 60s);
            if (!line || line->rfind(word, 0) != 0)
                throw std::runtime_error("the program did not answer " + std::string(word));
            return *line;
        };
        auto tap = [&](int row) {
            sink.Arm();
            say("tap " + std::to_string(row));
            std::string tapped = expect("tapped ");
            bench::BenchClock::time_point at { std::chrono::nanoseconds(
                std::stoll(tapped.substr(7))) };
            auto first = sink.Wait(20s);
            if (!first)
                throw std::runtime_error("no sample reached the sink");
            return std::chrono::duration<double, std::milli>(*first - at).count();
        };

        expect("ready");
        Taps taps;
        taps.firstMs = tap(FirstRow);
        say("stop");
        expect("stopped");
        taps.laterMs = tap(LaterRow);
        say("quit");
        commands.CloseWrite();
        bench::Ended ended = bench::Reap(program.pid);
        program.pid = -1;
        if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0)
            throw std::runtime_error("the program did not end cleanly");
        return taps;
    }

    // The mpg123 program on the same URL: from its start to its first decoded bytes.
    double Reference(int row) const
    {
        Pipe out;
        std::string url = StreamUrl(row);
        auto start = bench::BenchClock::now();
        ChildProcess mpg123;
        mpg123.pid = bench::Spawn({ "mpg123", "-q", "-s", url }, { { out.write, STDOUT_FILENO } });
        out.CloseWrite();
        char byte;
        ssize_t n = ::read(out.read, &byte, 1);
        double ms = bench::MillisecondsSince(start);
        if (n != 1)
            throw std::runtime_error("the mpg123 program gave no sample");
        return ms;
    }
};

struct Measures {
    bench::PairedRuns first, later;
    std::string error;
};

// The runs are made once and reported by two benchmarks, one per row.
const Measures& Runs()
{
    static const Measures measures = [] {
        Measures m;
        try {
            Fixture fixture;
            // The server's files and the machine's caches warm, before timing.
            fixture.Ours();
            fixture.Reference(FirstRow);
            for (int i = 0; i < Pairs; ++i) {
                Fixture::Taps taps;
                double firstReference = 0;
                double laterReference = 0;
                auto references = [&] {
                    firstReference = fixture.Reference(FirstRow);
                    laterReference = fixture.Reference(LaterRow);
                };
                if (m.first.ReferenceFirst()) {
                    references();
                    taps = fixture.Ours();
                } else {
                    taps = fixture.Ours();
                    references();
                }
                m.first.Add(taps.firstMs, firstReference);
                m.later.Add(taps.laterMs, laterReference);
            }
        } catch (const std::exception& failure) {
            m.error = failure.what();
        }
        return m;
    }();
    return measures;
}

void Report(benchmark::State& state, bench::PairedRuns Measures::*which)
{
    bench::ReportMeasured(
        state, &Runs, which, "ms", "the mpg123 program playing the same URL from its start");
}

void FirstTapInFreshProgram(benchmark::State& state) { Report(state, &Measures::first); }
void LaterTapInSameProgram(benchmark::State& state) { Report(state, &Measures::later); }

} // namespace

BENCHMARK(FirstTapInFreshProgram)->Iterations(1);
BENCHMARK(LaterTapInSameProgram)->Iterations(1);

BENCHMARK_MAIN();
