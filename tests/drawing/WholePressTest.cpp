// Whole presses on a drawing area in memory, with no Qt on any thread: the real reader, batcher,
// rasterisers and pool, and loop turns whose own part does nothing, taken wherever a press offers
// one, so that the presents, the progress and the end of a press run as in the window. Under
// ThreadSanitizer, with nothing suppressed, this checks whatever a worker and the window's
// thread share on the real path. Every press is held to the same press on one core: the same
// pixels, and the same error.
#include "drawing/DrawPointFile.h"
#include "drawing/WrappingArithmetic.h"
#include "drawing/KeptBuffers.h"
#include "platform/drawing/LineBatcher.h"
#include "platform/drawing/Masks.h"
#include "platform/drawing/MemorySurface.h"
#include "platform/threading/LoopTurns.h"
#include "platform/threading/PressCores.h"
#include "platform/threading/WorkerPool.h"
#include "tests/support/WorkersCores.h"
#include "tests/support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using drawing::DivideByZeroError;
using drawing::DrawPointFile;
using drawing::PointFileStream;
using platform::Drawing::Graphics;
using platform::Drawing::LineBatcher;
using platform::Drawing::MemorySurface;
using platform::Threading::LoopTurns;
using platform::Threading::PressCores;
using platform::Threading::WorkerPool;
using namespace std::chrono_literals;

constexpr platform::Drawing::Size kArea { 656, 416 };

enum class Turns { None, Steady, AtEveryOffer, MovingCores };

// The cores the process's threads move to in the turns of a press, as a user's taskset would
// move them, and back where they were. Set before a press with Turns::MovingCores.
struct CoresMoved {
    bool everyThread; // as `taskset -a` does, or the window's thread alone
    cpu_set_t to;
    cpu_set_t back;
    int turn = 0;
};
CoresMoved* coresMoved = nullptr;

void MoveThreads(bool everyThread, const cpu_set_t& set)
{
    if (!everyThread) {
        sched_setaffinity(0, sizeof set, &set);
        return;
    }
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set);
}

void MoveCoresAtSomeTurns()
{
    CoresMoved& moved = *coresMoved;
    if (++moved.turn == 3) MoveThreads(moved.everyThread, moved.to);
    if (moved.turn == 30) MoveThreads(moved.everyThread, moved.back);
}

struct Pressed {
    std::vector<std::uint32_t> pixels;
    bool divided = false;
};

// One press of the file on `area`, through the batcher, on the pool's workers.
bool Press(const char* path, MemorySurface& area, WorkerPool& pool, LineBatcher& batcher,
    Turns turns = Turns::Steady, PointFileStream::Sizes sizes = {})
{
    std::optional<LoopTurns> loop; // the loop's own part is nothing here: no window
    if (turns == Turns::Steady || turns == Turns::AtEveryOffer)
        loop.emplace([] {}, turns == Turns::AtEveryOffer ? 0ms : 16ms);
    if (turns == Turns::MovingCores) loop.emplace(MoveCoresAtSomeTurns, 0ms);
    const PressCores cores(pool); // as the forms and segdraw-render make for a press
    PointFileStream body(path, sizes, pool);
    Graphics graphics(area, batcher);
    try {
        DrawPointFile(body, graphics, kArea.Width);
    } catch (const DivideByZeroError&) {
        return true;
    }
    return false;
}

Pressed PressOnce(const char* path, unsigned workers, double scale, Turns turns = Turns::Steady)
{
    WorkerPool pool(workers);
    LineBatcher batcher(pool);
    MemorySurface area(kArea, scale);
    const bool divided = Press(path, area, pool, batcher, turns);
    return { { area.Pixels().begin(), area.Pixels().end() }, divided };
}

void ExpectAsOnOneCore(const char* path, unsigned workers, double scale, Turns turns)
{
    const Pressed oneCore = PressOnce(path, 0, scale, Turns::None);
    const Pressed everyCore = PressOnce(path, workers, scale, turns);
    EXPECT_EQ(everyCore.divided, oneCore.divided);
    EXPECT_TRUE(everyCore.pixels == oneCore.pixels);
}

// `count` segments, mostly within the area, some far out; the last horizontal, so that the
// second pass divides by nothing, unless `divideAt` puts a vertical record for the second pass
// that many records after them.
std::string Segments(unsigned seed, int count, int divideAt = -1)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> near(-50, 700), anywhere(INT_MIN, INT_MAX), percent(0, 99);
    auto coordinate = [&] { return percent(random) < 3 ? anywhere(random) : near(random); };
    std::string file = std::to_string(count);
    for (int i = 0; i + 1 < count; ++i)
        for (int v = 0; v < 4; ++v)
            file += " " + std::to_string(coordinate());
    file += " 10 20 30 20";
    for (int i = 0; i < divideAt; ++i)
        file += " 1 2 3 4";
    if (divideAt >= 0) file += " 7 8 7 9";
    return file + "\n";
}

class WholePress : public testing::Test {
protected:
    testing_support::WorkingDirectory folder;
};

TEST_F(WholePress, OnOneTwoAndManyWorkersDrawsWhatOneCoreDraws)
{
    folder.WritePointFile(Segments(1, 100000));
    for (const unsigned workers : { 1u, 2u, 7u }) {
        for (const Turns turns : { Turns::Steady, Turns::AtEveryOffer }) {
            SCOPED_TRACE(testing::Message()
                << workers << " workers, turns "
                << (turns == Turns::Steady ? "steady" : "at every offer"));
            ExpectAsOnOneCore("body.txt", workers, 1, turns);
        }
    }
}

TEST_F(WholePress, AtScaleTwoDrawsWhatOneCoreDraws)
{
    folder.WritePointFile(Segments(2, 100000, 3));
    ExpectAsOnOneCore("body.txt", 3, 2, Turns::AtEveryOffer);
}

// The process's own pool and batcher, as the window has them: a later press meets what the
// first left (kept buffers and batches, masks, sleeping workers) and draws over its lines.
TEST_F(WholePress, AFirstPressAndALaterOneInOneProcess)
{
    folder.WritePointFile(Segments(3, 100000));
    MemorySurface area(kArea, 1), expected(kArea, 1);
    WorkerPool oneCore(0);
    LineBatcher reference(oneCore);
    for (int press = 0; press < 2; ++press) {
        EXPECT_FALSE(Press("body.txt", area, WorkerPool::Shared(), LineBatcher::Shared()));
        Press("body.txt", expected, oneCore, reference, Turns::None);
        EXPECT_TRUE(
            std::equal(area.Pixels().begin(), area.Pixels().end(), expected.Pixels().begin()))
            << "press " << press;
    }
}

// The second pass divides by zero while lines are still in flight, or a read fails in the
// middle of the file and every later iteration draws the last values again.
TEST_F(WholePress, EndingInAnErrorOrAFailedReadMidFile)
{
    struct Ending {
        const char* name;
        std::string file;
        bool divides;
    };
    std::string failing = Segments(4, 150000);
    failing.insert(failing.size() / 2, " x ");
    const Ending endings[] = {
        { "division by zero", Segments(5, 150000, 40), true },
        { "a failed read", failing, false },
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        folder.WritePointFile(ending.file);
        EXPECT_EQ(PressOnce("body.txt", 4, 1, Turns::AtEveryOffer).divided, ending.divides);
        ExpectAsOnOneCore("body.txt", 4, 1, Turns::AtEveryOffer);
    }
}

// A worker kept off its core for a while as soon as it holds a mask, with its lines, once (as
// the system may put a thread aside): the values those lines lie in outlive their block while
// the press reads on through small blocks, and the blocks after take no more buffers than a
// press takes, which the warm-up readied. On a busy machine the window's thread may draw every
// run itself before a worker wakes, so the press is taken again until a worker held a mask.
std::atomic<bool> keptOffOnce = false;
void KeptOffOnce(unsigned)
{
    if (!keptOffOnce.exchange(false)) return;
    std::this_thread::sleep_for(150ms);
}

TEST_F(WholePress, ValuesBeingDrawnOutliveTheirBlock)
{
    using platform::Drawing::Masks;
    // Short lines, which leave most of the area as it was: a line drawn from other values shows.
    std::mt19937 random(8);
    std::uniform_int_distribution<int> x(0, kArea.Width - 1), y(0, kArea.Height - 1), step(-2, 2);
    std::string file = "40000";
    for (int i = 0; i < 40000; ++i) {
        const int x1 = x(random), y1 = y(random);
        file += " " + std::to_string(x1) + " " + std::to_string(y1) + " "
            + std::to_string(x1 + step(random)) + " " + std::to_string(y1 + step(random));
    }
    folder.WritePointFile(file + " 1 1 2 1\n");
    const PointFileStream::Sizes small { 16 << 10, 1 << 10 };
    for (const unsigned workers : { 1u, 3u }) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const Pressed oneCore = PressOnce("body.txt", 0, 1, Turns::None);
        WorkerPool pool(workers);
        LineBatcher batcher(pool);
        drawing::ReadyKeptBuffers(PointFileStream::BuffersAtOnce(small, workers));
        const std::size_t allocated = drawing::KeptBuffer::Allocated();
        keptOffOnce = true;
        Masks::whileHeld = KeptOffOnce;
        bool asOnOneCore = true, divided = false;
        std::size_t mostAllocated = allocated;
        for (int press = 0; press < 1000 && keptOffOnce && asOnOneCore; ++press) {
            MemorySurface area(kArea, 1);
            divided |= Press("body.txt", area, pool, batcher, Turns::AtEveryOffer, small);
            mostAllocated = std::max(mostAllocated, drawing::KeptBuffer::Allocated());
            asOnOneCore
                = std::equal(area.Pixels().begin(), area.Pixels().end(), oneCore.pixels.begin());
        }
        Masks::whileHeld = nullptr;
        EXPECT_FALSE(keptOffOnce) << "no worker held a mask in 1000 presses";
        EXPECT_FALSE(divided);
        EXPECT_EQ(mostAllocated, allocated);
        EXPECT_TRUE(asOnOneCore);
    }
}

// The press's threads moved to one core and back during the press, all of them or the window's
// alone, or the press begun on one core with more workers than that: every line is drawn, and
// the workers go where the window's thread may run once the press has ended.
TEST_F(WholePress, CoresChangedUnderAPress)
{
    folder.WritePointFile(Segments(7, 300000));
    cpu_set_t every, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof every, &every), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const Pressed oneCore = PressOnce("body.txt", 0, 1, Turns::None);
    struct Change {
        const char* name;
        bool everyThread;
        bool beginOnOne;
    };
    for (const Change change : { Change { "every thread to one core and back", true, false },
             Change { "the window's thread to one core and back", false, false },
             Change { "begun on one core", false, true } }) {
        SCOPED_TRACE(change.name);
        CoresMoved moved { change.everyThread, one, every };
        if (change.beginOnOne) {
            sched_setaffinity(0, sizeof one, &one);
            moved.to = moved.back = one;
        }
        coresMoved = &moved;
        WorkerPool pool(4);
        pool.Start(); // on every core
        LineBatcher batcher(pool);
        MemorySurface area(kArea, 1);
        EXPECT_FALSE(Press("body.txt", area, pool, batcher, Turns::MovingCores));
        EXPECT_TRUE(std::equal(area.Pixels().begin(), area.Pixels().end(), oneCore.pixels.begin()));
        EXPECT_GE(moved.turn, 30) << "the press took the turns that move it";
        testing_support::ExpectEachWorkerOn(pool, change.beginOnOne ? one : every);
        MoveThreads(true, every);
    }
}

// A writer that fills a named pipe a piece at a time: the press waits for the pieces, giving
// turns, and draws what a regular file of the same bytes gives.
TEST_F(WholePress, APipeWrittenInPieces)
{
    const std::string file = Segments(6, 100000, 2);
    folder.WritePointFile(file);
    const Pressed fromAFile = PressOnce("body.txt", 0, 1, Turns::None);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const int pipe = ::open("pipe", O_RDWR | O_CLOEXEC); // the writer from the start
    ASSERT_GE(pipe, 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < file.size(); at += 100000) {
            const std::size_t count = std::min<std::size_t>(100000, file.size() - at);
            if (::write(pipe, file.data() + at, count) != ssize_t(count)) break;
            std::this_thread::sleep_for(2ms);
        }
        ::close(pipe);
    });
    const Pressed fromThePipe = PressOnce("pipe", 3, 1, Turns::AtEveryOffer);
    writer.join();
    EXPECT_EQ(fromThePipe.divided, fromAFile.divided);
    EXPECT_TRUE(fromThePipe.pixels == fromAFile.pixels);
}

} // namespace
