// One press of the load-and-draw button on generated point files, and the reader alone.
//   PressInArea:     10^6 segments with both end points inside the 656 x 416 area (about 15 MB)
//   PressInArea10k:  10^4 such segments (about 0.15 MB)
//   PressSpread:     10^6 segments with coordinates spread over +-10000 (about 22 MB)
//   PressHugeCount:  "2147483647 1 2 3 4": a count far beyond the one record that follows
//   ReadInArea:      the reader alone over the in-area file, in bytes per second
//   ReadInAreaOneCore: the same with no workers: the reader on one core
//   ReadInAreaInRuns: the reader over the in-area file taken as a press takes it, whole records
//                    in runs where they were decoded ahead, a value at a time elsewhere
//   RasterAtScale/N/D: the line rasteriser alone, on one core: 10^4 lines with both end points
//                    in the 656 x 416 area, drawn on its image at scale N/D (1312 x 832 device
//                    pixels at 2/1), in time per line and per pixel set
//   RasterIntoByteMask/N/D: the same lines drawn into a byte mask, as a worker draws a batch
//   StoreStep/S:     what a core can do for one step of such a line at scale S, 1 or 2: a byte
//                    stored a step into a mask of the area's size, in time per step
//   MergeMasks/S/masks/plain: a turn's merge of so many masks, a batch of 1024 such lines in
//                    each, onto the area's image at scale S, on the window's thread
#include "bench/PointFiles.h"
#include "drawing/LoadAndDraw.h"
#include "drawing/PointFileStream.h"
#include "platform/drawing/Masks.h"
#include "platform/drawing/ScaledLineRaster.h"
#include "platform/forms/PictureBox.h"
#include "platform/threading/WorkerPool.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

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

// 10^4 lines with both end points in the area, the same in every run, and the device pixels of
// the area at a scale.
struct RasterLines {
    explicit RasterLines(platform::Drawing::LineScale scale)
        : scale(scale)
    {
        auto device = [&](int logical) {
            return (logical * scale.numerator + scale.denominator - 1) / scale.denominator;
        };
        width = device(kWidth);
        height = device(kHeight);
        std::mt19937 random(1);
        std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
        lines.resize(kLines);
        for (auto& line : lines)
            line = { x(random), y(random), x(random), y(random) };
        // The pixels each line sets, counted once on a mask cleared after each line.
        std::vector<std::uint8_t> mask(std::size_t(width) * std::size_t(height), 0);
        const platform::Drawing::MaskBuffer maskBuffer { mask.data(), width, height, width };
        for (const auto& [x1, y1, x2, y2] : lines) {
            const platform::Drawing::PixelRect drawn
                = platform::Drawing::RasterScaledLine(maskBuffer, 1, scale, x1, y1, x2, y2);
            for (int row = drawn.top; row < drawn.bottom; ++row) {
                for (int column = drawn.left; column < drawn.right; ++column) {
                    std::uint8_t& at
                        = mask[std::size_t(row) * std::size_t(width) + std::size_t(column)];
                    pixels += at;
                    at = 0;
                }
            }
        }
    }

    void Count(benchmark::State& state) const
    {
        using benchmark::Counter;
        state.counters["line"]
            = Counter(kLines, Counter::kIsIterationInvariantRate | Counter::kInvert);
        state.counters["pixel"]
            = Counter(double(pixels), Counter::kIsIterationInvariantRate | Counter::kInvert);
        state.counters["pixels_per_line"] = double(pixels) / kLines;
    }

    static constexpr int kLines = 10'000;
    platform::Drawing::LineScale scale;
    int width = 0, height = 0;
    std::vector<std::array<int, 4>> lines;
    std::int64_t pixels = 0;
};

// The lines drawn one after another over pixels of the area's size holding `value`.
template <class Pixel> void RasterInto(benchmark::State& state, Pixel value)
{
    const RasterLines lines({ int(state.range(0)), int(state.range(1)) });
    std::vector<Pixel> pixels(std::size_t(lines.width) * std::size_t(lines.height), 0);
    const platform::Drawing::Pixels<Pixel> buffer { pixels.data(), lines.width, lines.height,
        lines.width };
    for (auto _ : state) {
        for (const auto& [x1, y1, x2, y2] : lines.lines)
            platform::Drawing::RasterScaledLine(buffer, value, lines.scale, x1, y1, x2, y2);
        benchmark::ClobberMemory();
    }
    lines.Count(state);
}

// Lines drawn one after another over the same image, as a press on one core draws them.
void RasterAtScale(benchmark::State& state)
{
    RasterInto<std::uint32_t>(state, 0xffff0000);
}

// The same lines drawn into a byte mask, as a worker draws a batch.
void RasterIntoByteMask(benchmark::State& state)
{
    RasterInto<std::uint8_t>(state, 1);
}

// A turn's merge on the owner's thread: `masks` masks, each with a batch of 1024 of the lines
// drawn into it on the owner's thread as a worker draws them, merged onto the image at once, by
// the plain loop where `plain` is 1; in time per merge, the drawing left out.
void MergeMasks(benchmark::State& state)
{
    const RasterLines lines({ int(state.range(0)), 1 });
    const auto count = std::size_t(state.range(1));
    platform::Threading::Meeting meeting;
    platform::Drawing::Masks masks { meeting,
        state.range(2) != 0 ? platform::Drawing::StepPath::Plain
                            : platform::Drawing::StepPath::Fastest };
    masks.Make(count, lines.width, lines.height);
    std::vector<std::uint32_t> image(std::size_t(lines.width) * std::size_t(lines.height), 0);
    const platform::Drawing::PixelBuffer buffer { image.data(), lines.width, lines.height,
        lines.width };
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (unsigned thread = 0; thread < count; ++thread) {
            const platform::Drawing::Masks::Held mask(masks, thread);
            const platform::Drawing::MaskBuffer bytes = mask->Buffer();
            for (std::size_t i = 0; i < 1024; ++i, next = (next + 1) % lines.lines.size()) {
                const auto& [x1, y1, x2, y2] = lines.lines[next];
                mask->Marked(
                    platform::Drawing::RasterScaledLine(bytes, 1, lines.scale, x1, y1, x2, y2));
            }
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(masks.MergeFree(buffer, 0xffff0000));
        benchmark::ClobberMemory();
    }
}

// The bound under RasterAtScale's time a pixel set, so that a step's cost can be given as a
// ratio to what the core can do: one byte stored a step, into a mask of the area's size at the
// scale (256 KiB at 1, 1 MiB at 2, as large as a core's L2 here: the power of two at or under
// the 656 x 416 area's 273 KB and 1.09 MB), at the positions that a line of slope 1/2 across the
// area's rows gives (a column a step and a row every second one, a new cache line every second
// step, as about half the steps of lines at random take), wrapped over the mask. Each position
// comes from the loop's counter alone, so that no step waits on the one before and no compiler
// can make the stores a memset. A line walk's step costs at least this; what it takes more is
// the walk's own choosing of the next position, the clip and the set-up.
void StoreStep(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const std::size_t size = std::size_t(1) << (18 + 2 * (scale - 1));
    const std::size_t row = std::size_t(kWidth) * std::size_t(scale);
    constexpr std::size_t kSteps = std::size_t(1) << 20;
    std::vector<std::uint8_t> mask(size, 0);
    std::uint8_t* const stores = mask.data();
    const std::size_t wrap = size - 1, pairs = row + 2; // two steps: two columns and a row
    for (auto _ : state) {
        // Eight steps a turn, so that the loop's own counting is not what the figure measures.
        for (std::size_t pair = 0; pair < kSteps / 2; pair += 4) {
            const std::size_t at = pair * pairs;
            for (std::size_t next = 0; next < 4; ++next) {
                stores[(at + next * pairs) & wrap] = 1;
                stores[(at + next * pairs + 1) & wrap] = 1;
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(stores);
    using benchmark::Counter;
    state.counters["step"]
        = Counter(double(kSteps), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// In wall-clock time, rates too: the work is spread over threads that the main one waits for.
BENCHMARK(PressInArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PressInArea10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PressSpread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PressHugeCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadInArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadInAreaOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadInAreaInRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RasterAtScale)
    ->ArgNames({ "N", "D" })
    ->Args({ 1, 1 })
    ->Args({ 5, 4 })
    ->Args({ 3, 2 })
    ->Args({ 2, 1 })
    ->Args({ 3, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RasterIntoByteMask)
    ->ArgNames({ "N", "D" })
    ->Args({ 1, 1 })
    ->Args({ 2, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(MergeMasks)
    ->ArgNames({ "S", "masks", "plain" })
    ->ArgsProduct({ { 1, 2 }, { 1, 4 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(StoreStep)->ArgName("S")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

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
