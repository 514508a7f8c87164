// Making room in the audio cache, for folders of a thousand and ten thousand files, against the
// least a linear eviction does, measured in turns: one listing with each file's time, a sort, and
// deleting as many of the oldest files as ours deleted. Ours also reads each file's size, skips
// what is kept or in use and takes the covers along (none here). Each run starts from a folder
// twice the bound, so about half the files go.
#include "playback/AudioCache.h"

#include "core/DocumentsLayout.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The room a download asks for.
constexpr std::int64_t NeededBytes = 20'000'000;

class Folder {
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "calyxo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        audio = root / AudioCacheFolder;
    }
    ~Folder()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }

    // `count` sparse files adding up to twice a bound of one unit, each a second older.
    void Fill(int count)
    {
        fs::remove_all(audio);
        fs::create_directories(audio);
        auto now = fs::file_time_type::clock::now();
        for (int i = 0; i < count; ++i) {
            fs::path file = audio / ("track-" + std::to_string(i));
            std::ofstream(file).put('x');
            fs::resize_file(file, 2'000'000'000 / count);
            fs::last_write_time(file, now - std::chrono::seconds(count - i));
        }
    }

    fs::path root, audio;
};

// The least an eviction must do: list the folder once with each file's time, sort, and delete
// the oldest files until the same count went.
std::size_t ListOnceAndDelete(const fs::path& folder, std::size_t count)
{
    std::vector<std::pair<CacheFileTime, fs::path>> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.emplace_back(GetCacheFileTime(entry.path()), entry.path());
    std::sort(files.begin(), files.end());
    std::size_t deleted = 0;
    for (std::size_t i = 0; i < files.size() && deleted < count; ++i)
        deleted += RemoveFileIfPresent(files[i].second);
    return deleted;
}

double Timed(Folder& folder, int files, const std::function<void()>& evict)
{
    folder.Fill(files);
    auto start = bench::BenchClock::now();
    evict();
    return bench::MillisecondsSince(start);
}

void MakeRoomIn(benchmark::State& state, int files)
{
    Folder folder;
    bench::PairedRuns runs;
    std::size_t deleted = 0;
    for (auto _ : state)
        bench::MeasurePair(
            runs,
            [&] {
                return Timed(folder, files,
                    [&] { deleted = MakeCacheRoom(folder.audio, 1, NeededBytes).evicted.size(); });
            },
            [&] {
                return Timed(folder, files, [&] {
                    benchmark::DoNotOptimize(
                        ListOnceAndDelete(folder.audio, deleted ? deleted : files / 2));
                });
            });
    runs.Report(state, "ms", "one listing with times then deleting as many files");
}

void MakeRoomIn1000Files(benchmark::State& state) { MakeRoomIn(state, 1000); }
void MakeRoomIn10000Files(benchmark::State& state) { MakeRoomIn(state, 10000); }

} // namespace

BENCHMARK(MakeRoomIn1000Files)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(MakeRoomIn10000Files)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
