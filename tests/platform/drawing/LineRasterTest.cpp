// The line rasteriser, pixel by pixel against the model of the ideal line, on buffers with a
// guard band around them that must stay untouched.
#include "platform/drawing/LineRaster.h"
#include "models/RasterCheck.h"
#include "tests/support/CanvasChecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using models::Canvas;
using models::Line;
using platform::Drawing::PixelRect;
using platform::Drawing::StepPath;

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
    for (const StepPath path : StepPaths()) {
        for (const Line& line : lines) {
            Canvas canvas(40, 30, {}, path);
            ExpectMatchesModel(canvas, line);
        }
    }
}

TEST(LineRaster, RandomLinesAnywhereIn32BitsMatchTheModel)
{
    for (const StepPath path : StepPaths()) {
        std::mt19937 random(20261220);
        for (int i = 0; i < 2000; ++i) {
            Canvas canvas(40, 30, {}, path);
            ExpectMatchesModel(canvas, RandomLine(random, -60, 100));
            if (HasFatalFailure()) return;
        }
    }
}

// A visible part longer than one span of steps, each span seeded on its own: long thin
// surfaces, lines steep and shallow, near ties, end points near the 32-bit limits.
TEST(LineRaster, LinesAcrossManySpansMatchTheModel)
{
    const struct {
        int width, height;
        Line line;
    } cases[] = {
        { 3000, 4, { 0, 0, 2999, 3 } }, // shallow, corner to corner
        { 3000, 4, { 2999, 0, 0, 3 } },
        { 3000, 4, { -5, 1, 5000, 2 } }, // a tie every 2502 steps
        { 3000, 4, { 0, 0, 2998, 2 } }, // exact ties at a third and two thirds
        { 3000, 4, { INT_MIN, 0, INT_MAX, 3 } },
        { 3000, 4, { INT_MAX, 3, INT_MIN, 0 } },
        { 3000, 4, { -2147483000, 2, 2147483000, 2 } },
        { 3000, 4, { 2999, -2147483648, 0, 2147483647 } }, // steep: few visible pixels
        { 4, 3000, { 0, 0, 3, 2999 } }, // steep, corner to corner
        { 4, 3000, { 3, 2999, 0, 0 } },
        { 4, 3000, { 1, -5, 2, 5000 } },
        { 4, 3000, { 0, INT_MIN, 3, INT_MAX } },
        { 4, 3000, { 2, 2147483647, 2, -2147483648 } },
        { 3000, 3000, { 0, 0, 2999, 2999 } },
        { 3000, 3000, { 0, 2999, 2999, 1 } },
    };
    for (const StepPath path : StepPaths()) {
        for (const auto& c : cases) {
            Canvas canvas(c.width, c.height, {}, path);
            ExpectMatchesModel(canvas, c.line);
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
