// The load-and-draw operation on a drawing area that is never shown: which lines land on its
// surface, whether the run ends in an error, and that the point file is closed either way.
#include "drawing/LoadAndDraw.h"
#include "drawing/WrappingArithmetic.h"
#include "models/PlainLoadAndDraw.h"
#include "platform/threading/LoopTurns.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/Surfaces.h"
#include "tests/support/WorkerCount.h"
#include "tests/support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace {

using drawing::DivideByZeroError;
using drawing::LoadAndDraw;
using platform::Forms::PictureBox;
using testing_support::DifferingPixels;
using testing_support::Expected;
using testing_support::Segment;
using testing_support::Shown;

constexpr QSize kArea(656, 416);

std::size_t OpenDescriptors()
{
    return std::size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

struct Case {
    const char* name;
    std::string file;
    std::vector<Segment> lines;
    bool divides_by_zero;
};

std::vector<Case> Cases()
{
    return {
        { "TwoSegments", "2\n10 20 30 40\n50 60 70 80\n",
            { { 10, 20, 30, 40 }, { 50, 60, 70, 80 } }, false },
        { "ShorterThanItsCountReusesTheLastValues", "3 1 2 3 4 5 6",
            { { 1, 2, 3, 4 }, { 5, 6, 3, 4 } }, false },
        { "ZeroCount", "0 1 2 3 4", {}, false },
        { "NegativeCount", "-3 1 2 3 4", {}, false },
        { "EmptyFile", "", {}, false },
        { "CountNotANumber", "x 1 2 3 4", {}, false },
        // Both leave x1 == x2 == 0, so the second pass divides by zero after the one dot.
        { "OnlyACount", "1", { { 0, 0, 0, 0 } }, true },
        { "RecordFailsAtItsFirstRead", "1 a 2 3 4", { { 0, 0, 0, 0 } }, true },
        { "VerticalLastSegmentStillDrawsEveryLine", "2 0 0 50 50 100 10 100 90",
            { { 0, 0, 50, 50 }, { 100, 10, 100, 90 } }, true },
        { "FarOutAndExtremeCoordinates",
            "3 -1000000 -1000000 1000000 1000000 -2147483648 400 2147483647 400 "
            "2147483647 -2147483648 -2147483648 2147483647",
            { { -1000000, -1000000, 1000000, 1000000 }, { -2147483648, 400, 2147483647, 400 },
                { 2147483647, -2147483648, -2147483648, 2147483647 } },
            false },
        { "WhollyOutside", "1 -50 -50 -10 -900", { { -50, -50, -10, -900 } }, false },
        { "HugeCountWithOneRecord", "2147483647 1 2 3 4", { { 1, 2, 3, 4 } }, false },
        { "SecondPassRecordsAreReadNotDrawn", "1 5 5 60 60 7 8 7 9", { { 5, 5, 60, 60 } }, true },
    };
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class LoadAndDrawFile : public testing::TestWithParam<Case> { };

TEST_P(LoadAndDrawFile, DrawsTheseLines)
{
    const testing_support::WorkingDirectory folder;
    folder.WritePointFile(GetParam().file);
    PictureBox area;
    area.Size({ kArea.width(), kArea.height() });
    const std::size_t descriptors = OpenDescriptors();

    if (GetParam().divides_by_zero)
        EXPECT_THROW(LoadAndDraw(area), DivideByZeroError);
    else
        EXPECT_NO_THROW(LoadAndDraw(area));

    EXPECT_EQ(DifferingPixels(Shown(area), Expected(kArea, GetParam().lines)), 0);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "the point file must be closed";
}

INSTANTIATE_TEST_SUITE_P(LoadAndDraw, LoadAndDrawFile, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(LoadAndDraw, WithoutAFileDrawsNothing)
{
    const testing_support::WorkingDirectory folder;
    PictureBox area;
    area.Size({ kArea.width(), kArea.height() });
    EXPECT_NO_THROW(LoadAndDraw(area));
    EXPECT_EQ(DifferingPixels(Shown(area), Expected(kArea, {})), 0);
}

TEST(LoadAndDraw, PressesAddToWhatIsThere)
{
    const testing_support::WorkingDirectory folder;
    PictureBox area;
    area.Size({ kArea.width(), kArea.height() });
    folder.WritePointFile("1 10 10 200 100");
    LoadAndDraw(area);
    LoadAndDraw(area);
    EXPECT_EQ(DifferingPixels(Shown(area), Expected(kArea, { { 10, 10, 200, 100 } })), 0);

    folder.WritePointFile("1 10 300 600 20");
    LoadAndDraw(area);
    EXPECT_EQ(DifferingPixels(
                  Shown(area), Expected(kArea, { { 10, 10, 200, 100 }, { 10, 300, 600, 20 } })),
        0);
}

// The loop's turns during a press, and those of them taken while an error unwound the stack:
// from a destructor, where the loop must not run.
struct TurnsSeen {
    int all = 0;
    int whileUnwinding = 0;
};
TurnsSeen turnsSeen;
void SeeTurn()
{
    ++turnsSeen.all;
    turnsSeen.whileUnwinding += std::uncaught_exceptions() > 0;
}

// A press that divides by zero while the block after its first is read ahead: the reading ends,
// with its turns, before the error goes on.
TEST(LoadAndDraw, TakesNoTurnWhileTheDivisionErrorUnwinds)
{
    const testing_support::WorkingDirectory folder;
    std::string file = "2\n10 100 400 100\n200 20 200 300\n";
    while (file.size() < (3 << 20))
        file += "7 8 7 9\n"; // the first divides
    folder.WritePointFile(file);
    PictureBox area;
    area.Size({ kArea.width(), kArea.height() });
    turnsSeen = {};
    {
        const platform::Threading::LoopTurns turns(SeeTurn, std::chrono::nanoseconds(1));
        EXPECT_THROW(LoadAndDraw(area), DivideByZeroError);
    }
    EXPECT_GT(turnsSeen.all, 0);
    EXPECT_EQ(turnsSeen.whileUnwinding, 0);
    EXPECT_EQ(DifferingPixels(
                  Shown(area), Expected(kArea, { { 10, 100, 400, 100 }, { 200, 20, 200, 300 } })),
        0);
}

// The operation's shortcuts (stopping loops whose remaining iterations change nothing) against
// the plain loops, on a narrow area so that the second pass runs past its right edge. Its
// one-point curves draw nothing, so the second pass shows only in whether the press raises;
// the segment loop's shortcut shows in the pixels too.
TEST(LoadAndDraw, MatchesThePlainLoops)
{
    std::mt19937 random(7);
    const char* const tokens[] = { "0", "1", "2", "3", "5", "-1", "17", "x", "2147483647",
        "-2147483648", "9", "12", "4", "4", "30" };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
    std::uniform_int_distribution<int> count(-1, 40);
    std::uniform_int_distribution<int> length(0, 400);

    const QSize narrow(20, 12);
    for (int i = 0; i < 300; ++i) {
        std::string file = std::to_string(count(random));
        for (int t = length(random); t > 0; --t)
            file += std::string(" ") + tokens[pick(random)];

        const testing_support::WorkingDirectory folder;
        folder.WritePointFile(file);
        PictureBox fast, plain;
        fast.Size({ narrow.width(), narrow.height() });
        plain.Size({ narrow.width(), narrow.height() });
        bool fastRaised = false, plainRaised = false;
        try {
            LoadAndDraw(fast);
        } catch (const DivideByZeroError&) {
            fastRaised = true;
        }
        try {
            models::PlainLoadAndDraw(plain);
        } catch (const DivideByZeroError&) {
            plainRaised = true;
        }
        ASSERT_EQ(fastRaised, plainRaised) << file;
        ASSERT_EQ(DifferingPixels(Shown(fast), Shown(plain)), 0) << file;
    }
}

// Two presses on each file with the lines drawn on every core, and on one: the same pixels, and
// the same end.
TEST(LoadAndDraw, EveryCoreDrawsWhatOneCoreDraws)
{
    std::mt19937 random(2026);
    auto segments = [&](int count, std::function<int()> coordinate) {
        std::string file = std::to_string(count);
        for (int i = 0; i < 4 * count; ++i)
            file += ' ' + std::to_string(coordinate());
        return file;
    };
    std::uniform_int_distribution<int> inArea(-5, 660);
    std::uniform_int_distribution<int> farOut(-1000000, 1000000);
    std::uniform_int_distribution<int> extreme(INT_MIN, INT_MAX);
    const std::string inAreaFile = segments(20000, [&] { return inArea(random); });
    // A bad byte a third of the way in, in the middle of a run of records decoded ahead.
    std::string failingMidRun = inAreaFile;
    failingMidRun[failingMidRun.find(' ', failingMidRun.size() / 3)] = 'a';
    // Records for the second pass too, the 15,000th vertical, far past the area's right edge;
    // or the 10,000th cut by a bad token.
    std::string secondPass = std::to_string(20000);
    std::string secondPassCut = secondPass;
    for (int record = 0; record < 40000; ++record) {
        const int x1 = inArea(random);
        const int y1 = inArea(random);
        int x2 = inArea(random);
        if (x2 == x1) ++x2; // none divides but the one
        if (record == 20000 + 15000) x2 = x1;
        const int y2 = inArea(random);
        const std::string values = " " + std::to_string(x1) + " " + std::to_string(y1) + " "
            + std::to_string(x2) + " " + std::to_string(y2);
        secondPass += values;
        secondPassCut += record == 20000 + 10000 ? " " + std::to_string(x1) + " q" : values;
    }
    const struct {
        const char* name;
        std::string file;
        int raises = -1; // in two presses, if the test says
    } files[] = {
        { "in-area", inAreaFile },
        { "far-out", segments(20000, [&] { return farOut(random); }) },
        { "extreme", segments(5000, [&] { return extreme(random); }) },
        { "failing mid-record", inAreaFile.substr(0, inAreaFile.size() / 2) + " 12 x 7" },
        { "huge count", "2147483647" + inAreaFile.substr(inAreaFile.find(' ')) },
        { "vertical last", segments(5000, [&] { return inArea(random); }) + " 9 1 9 300" },
        { "failing mid-run", failingMidRun },
        { "dividing far into the second pass", secondPass, 2 },
        { "failing in the second pass", secondPassCut },
    };

    testing_support::WorkerCount workers(0);
    auto press = [&](unsigned count, PictureBox& area) {
        workers.Set(count);
        int raised = 0;
        for (int i = 0; i < 2; ++i) {
            try {
                LoadAndDraw(area);
            } catch (const DivideByZeroError&) {
                ++raised;
            }
        }
        return raised;
    };
    for (const auto& [name, file, raises] : files) {
        const testing_support::WorkingDirectory folder;
        folder.WritePointFile(file);
        PictureBox oneCore, everyCore;
        oneCore.Size({ kArea.width(), kArea.height() });
        everyCore.Size({ kArea.width(), kArea.height() });
        const int oneCoreRaised = press(0, oneCore);
        EXPECT_EQ(press(7, everyCore), oneCoreRaised) << name;
        if (raises >= 0) {
            EXPECT_EQ(oneCoreRaised, raises) << name;
        }
        EXPECT_EQ(DifferingPixels(Shown(oneCore), Shown(everyCore)), 0) << name;
    }
}

// In a process of its own: the address space is limited to what it holds and `room` more,
// so that the workers' stacks, their masks or the reader's buffers cannot all be had. The press
// draws every line even so.
void PressWithRoom(std::size_t room, const std::vector<Segment>& segments)
{
    PictureBox area;
    area.Size({ kArea.width(), kArea.height() });
    Shown(area); // the drawing area's own image is there before the press
    const QImage expected = Expected(kArea, segments);
    testing_support::LimitAddressSpace(room);
    try {
        LoadAndDraw(area);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the press raised: %s\n", error.what());
        std::exit(3);
    }
    testing_support::LiftAddressSpaceLimit(); // room to look at what it drew
    std::exit(DifferingPixels(Shown(area), expected) == 0 ? 0 : 1);
}

TEST(LoadAndDrawDeathTest, DrawsEveryLineWhenThreadsOrBuffersCannotBeHad)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process when memory runs out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::mt19937 random(19);
    std::uniform_int_distribution<int> x(0, kArea.width() - 1), y(0, kArea.height() - 1);
    std::vector<Segment> segments(5000);
    std::string file = std::to_string(segments.size());
    for (Segment& s : segments) {
        s = { x(random), y(random), x(random), y(random) };
        file += ' ' + std::to_string(s.x1) + ' ' + std::to_string(s.y1) + ' ' + std::to_string(s.x2)
            + ' ' + std::to_string(s.y2);
    }
    const testing_support::WorkingDirectory folder;
    folder.WritePointFile(file);
    const testing_support::WorkerCount workers(7);
    for (std::size_t room : { 3u << 20, 12u << 20, 24u << 20 })
        EXPECT_EXIT(PressWithRoom(room, segments), testing::ExitedWithCode(0), "") << room;
}

} // namespace
