// One press of the load-and-draw button on generated point files, and the reader alone.
//   PressInArea:     10^6 segments with both end points inside the 656 x 416 area (about 15 MB)
//   PressInArea10k:  10^4 such segments (about 0.15 MB)
//   PressSpread:     10^6 segments with coordinates spread over +-10000 (about 22 MB)
//   PressHugeCount:  "2147483647 1 2 3 4": a count far beyond the one record that follows
//   ReadInArea:      the reader alone over the in-area file, in bytes per second
//   ReadInAreaOneCore: the same with no workers: the reader on one core
//   ReadInAreaInRuns: the reader over the in-area file taken as a press takes it, whole records
//                    in runs where they were decoded ahead, a value at a time elsewhere
#include "bench/PointFiles.h"
#include "drawing/LoadAndDraw.h"
#include "drawing/PointFileStream.h"
#include "platform/forms/PictureBox.h"
#include "platform/threading/WorkerPool.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSegments = 1'000'000;
constexpr int kWidth = 656;
constexpr int kHeight = 416;

// Each file lives in a folder of its own, since the operation reads body.txt from the current
// working directory.
fs::path Folder(const std::string& name)
{
    const fs::path folder
        = fs::temp_directory_path() / ("segdraw-bench-" + std::to_string(getpid())) / name;
    fs::create_directories(folder);
    return folder;
}

fs::path Generated(const std::string& name, bench::PointFileKind kind, int segments)
{
    const fs::path folder = Folder(name);
    if (!bench::WritePointFile((folder / drawing::kPointFileName).c_str(), kind, segments)) {
        std::fprintf(stderr, "cannot write the point file in %s\n", folder.c_str());
        std::exit(1);
    }
    return folder;
}

const fs::path& InAreaFolder()
{
    static const fs::path folder = Generated("in-area", bench::PointFileKind::InArea, kSegments);
    return folder;
}

const fs::path& InArea10kFolder()
{
    static const fs::path folder = Generated("in-area-10k", bench::PointFileKind::InArea, 10'000);
    return folder;
}

const fs::path& SpreadFolder()
{
    static const fs::path folder = Generated("spread", bench::PointFileKind::Spread, kSegments);
    return folder;
}

const fs::path& HugeCountFolder()
{
    static const fs::path folder = [] {
        const fs::path folder = Folder("huge-count");
        std::ofstream(folder / drawing::kPointFileName) << "2147483647 1 2 3 4";
        return folder;
    }();
    return folder;
}

void Press(benchmark::State& state, const fs::path& folder)
{
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    platform::Forms::PictureBox area;
    area.Size({ kWidth, kHeight });
    for (auto _ : state)
        drawing::LoadAndDraw(area);
    state.SetBytesProcessed(std::int64_t(state.iterations())
        * std::int64_t(fs::file_size(folder / drawing::kPointFileName)));
    fs::current_path(previous);
}

void PressInArea(benchmark::State& state)
{
    Press(state, InAreaFolder());
}
void PressInArea10k(benchmark::State& state)
{
    Press(state, InArea10kFolder());
}
void PressSpread(benchmark::State& state)
{
    Press(state, SpreadFolder());
}
void PressHugeCount(benchmark::State& state)
{
    Press(state, HugeCountFolder());
}

// The reader alone, with the workers decoding ahead, or on one core.
void Read(benchmark::State& state, unsigned workers)
{
    platform::Threading::WorkerPool& pool = platform::Threading::WorkerPool::Shared();
    const unsigned usual = pool.Workers();
    pool.SetWorkers(workers);
    const fs::path file = InAreaFolder() / drawing::kPointFileName;
    for (auto _ : state) {
        drawing::PointFileStream stream(file.c_str());
        std::int32_t value = 0;
        std::int64_t sum = 0;
        while (!(stream >> value).Failed())
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
    pool.SetWorkers(usual);
}

void ReadInAreaInRuns(benchmark::State& state)
{
    const fs::path file = InAreaFolder() / drawing::kPointFileName;
    for (auto _ : state) {
        drawing::PointFileStream stream(file.c_str());
        std::int32_t value = 0;
        std::int64_t sum = 0;
        for (;;) {
            const std::span<const std::int32_t> run = stream.TakeRecords(std::size_t(kSegments));
            for (const std::int32_t taken : run)
                sum += taken;
            if (!run.empty()) continue;
            if ((stream >> value).Failed()) break;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
}

void ReadInArea(benchmark::State& state)
{
    Read(state, platform::Threading::WorkerPool::Shared().Workers());
}
void ReadInAreaOneCore(benchmark::State& state)
{
    Read(state, 0);
}

BENCHMARK(PressInArea)->Unit(benchmark::kMillisecond);
BENCHMARK(PressInArea10k)->Unit(benchmark::kMillisecond);
BENCHMARK(PressSpread)->Unit(benchmark::kMillisecond);
BENCHMARK(PressHugeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInArea)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInAreaOneCore)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInAreaInRuns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(fs::temp_directory_path() / ("segdraw-bench-" + std::to_string(getpid())));
    return 0;
}
