// Making room in the audio cache: the eviction that reads the folder size once, against the
// form that reads it again before every deletion, for folders of growing file counts. Each run
// starts from a folder twice the bound, so about half the files go.
#include "playback/AudioCache.h"

#include "core/DocumentsLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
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

std::size_t Rereading(const fs::path& folder, std::int64_t needed)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return GetCacheFileTime(a) < GetCacheFileTime(b);
    });
    std::size_t deleted = 0;
    for (const auto& file : files) {
        if (1'000'000'000 - GetDirectorySize(folder) >= needed)
            break;
        deleted += RemoveFileIfPresent(file);
        RemoveFileIfPresent(CoverFileFor(file));
    }
    return deleted;
}

void ReadOnce(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Fill(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(MakeCacheRoom(folder.audio, 1, NeededBytes).size());
    }
}

void ReadBeforeEveryDeletion(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Fill(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(Rereading(folder.audio, NeededBytes));
    }
}

} // namespace

BENCHMARK(ReadOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBeforeEveryDeletion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
