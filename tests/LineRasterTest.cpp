// The line rasteriser, pixel by pixel against the model of the ideal line, on small buffers
// with a guard band around them that must stay untouched.
#include "platform/LineRaster.h"
#include "tests/support/IdealLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using platform::Drawing::RasterLine;

constexpr std::uint32_t kInk = 0xffff0000;
constexpr int kGuard = 3; // pixels around the buffer, in the same allocation

struct Line {
    int x1, y1, x2, y2;
};

class Canvas {
public:
    Canvas(int width, int height)
        : width(width)
        , height(height)
        , stride(width + 2 * kGuard)
        , memory(std::size_t(stride) * std::size_t(height + 2 * kGuard), 0)
    {
    }

    PixelRect Draw(Line line)
    {
        PixelBuffer buffer { memory.data() + kGuard * stride + kGuard, width, height, stride };
        return RasterLine(buffer, kInk, line.x1, line.y1, line.x2, line.y2);
    }

    // Whether (x, y), which may lie in the guard band, has been set.
    bool Inked(int x, int y) const
    {
        return memory[std::size_t((y + kGuard) * stride + x + kGuard)] == kInk;
    }

    // Checks every pixel of the buffer and of its guard band against the model.
    void ExpectMatchesModel(Line line, PixelRect drawn) const
    {
        PixelRect expectedBounds;
        for (int y = -kGuard; y < height + kGuard; ++y) {
            for (int x = -kGuard; x < width + kGuard; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < width && y < height;
                const bool expected = inside
                    && testing_support::OnIdealLine(x, y, line.x1, line.y1, line.x2, line.y2);
                if (expected) expectedBounds = expectedBounds.United({ x, y, x + 1, y + 1 });
                ASSERT_EQ(Inked(x, y), expected)
                    << "pixel (" << x << ", " << y << ") of line (" << line.x1 << ", " << line.y1
                    << ") to (" << line.x2 << ", " << line.y2 << ")";
            }
        }
        EXPECT_EQ(drawn.IsEmpty(), expectedBounds.IsEmpty());
        if (!expectedBounds.IsEmpty()) {
            EXPECT_EQ(drawn.left, expectedBounds.left);
            EXPECT_EQ(drawn.top, expectedBounds.top);
            EXPECT_EQ(drawn.right, expectedBounds.right);
            EXPECT_EQ(drawn.bottom, expectedBounds.bottom);
        }
    }

private:
    int width, height;
    std::ptrdiff_t stride;
    std::vector<std::uint32_t> memory;
};

std::string Picture(const Canvas& canvas, int width, int height)
{
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rows += canvas.Inked(x, y) ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

TEST(LineRaster, StepsTheMajorAxisAndBreaksTiesTowardsTheFirstEndPoint)
{
    // From (0, 0) to (4, 1) the ideal line is half-way between rows at x = 2: the first end
    // point's row takes it. Drawn the other way, the other row does.
    Canvas forward(5, 2);
    forward.Draw({ 0, 0, 4, 1 });
    EXPECT_EQ(Picture(forward, 5, 2), "###..\n...##\n");

    Canvas backward(5, 2);
    backward.Draw({ 4, 1, 0, 0 });
    EXPECT_EQ(Picture(backward, 5, 2), "##...\n..###\n");
}

TEST(LineRaster, ZeroLengthLineSetsItsOnePixel)
{
    Canvas canvas(3, 3);
    const PixelRect drawn = canvas.Draw({ 1, 2, 1, 2 });
    EXPECT_EQ(Picture(canvas, 3, 3), "...\n...\n.#.\n");
    EXPECT_EQ(drawn.left, 1);
    EXPECT_EQ(drawn.top, 2);
    EXPECT_EQ(drawn.right, 2);
    EXPECT_EQ(drawn.bottom, 3);
}

TEST(LineRaster, FarOutLinesLeaveExactlyTheirVisiblePixels)
{
    // Qt's own far-out cases, and the 32-bit extremes; each is checked pixel by pixel.
    const Line lines[] = {
        { -10000000, -10000000, 10000000, 10000000 }, // the diagonal through the origin
        { 5, 3, 10000000, 3 }, // a row from x = 5 to the right edge
        { 3, -10000000, 3, 10000000 }, // a whole column
        { INT_MIN, 7, INT_MAX, 7 }, // a whole row
        { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
        { INT_MAX, INT_MIN, INT_MIN, INT_MAX },
        { INT_MIN, INT_MAX, INT_MAX, INT_MIN + 1 },
        { INT_MIN, 0, INT_MAX, 1 },
        { 0, INT_MIN, 1, INT_MAX },
        { -5, -5, -1, -1 }, // wholly outside, near a corner
        { 2147483000, 0, 2147483647, 20 }, // wholly outside, far to the right
        { -1000, 1, 1000, 2 },
        { 39, 0, -2147483648, 1000000000 },
        { 0, 0, 39, 29 },
        { 39, 29, 0, 0 },
        { 0, 29, 39, 0 },
    };
    for (const Line& line : lines) {
        Canvas canvas(40, 30);
        canvas.ExpectMatchesModel(line, canvas.Draw(line));
    }
}

TEST(LineRaster, RandomLinesAnywhereIn32BitsMatchTheModel)
{
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> anywhere(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> near(-60, 100);
    std::uniform_int_distribution<int> scale(0, 3);
    auto coordinate = [&] {
        switch (scale(random)) {
        case 0:
            return anywhere(random);
        case 1:
            return near(random) * 1000;
        default:
            return near(random);
        }
    };
    for (int i = 0; i < 2000; ++i) {
        const Line line { coordinate(), coordinate(), coordinate(), coordinate() };
        Canvas canvas(40, 30);
        canvas.ExpectMatchesModel(line, canvas.Draw(line));
        if (HasFatalFailure()) return;
    }
}

} // namespace
