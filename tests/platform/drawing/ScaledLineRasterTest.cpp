// The line rasteriser at a screen's scale, in device pixels: pixel by pixel against the model of
// the device line on buffers with a guard band around them that must stay untouched, against
// the one-pixel line at a scale of one, and held to what the rule promises of every step.
#include "platform/drawing/ScaledLineRaster.h"
#include "models/DeviceLine.h"
#include "models/RasterCheck.h"
#include "tests/support/CanvasChecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using models::Canvas;
using models::DeviceLine;
using models::Fraction;
using models::Line;
using platform::Drawing::LineScale;
using platform::Drawing::MaskBuffer;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using platform::Drawing::RasterLine;
using platform::Drawing::RasterScaledLine;
using platform::Drawing::StepPath;

// The scales desktops use, an odd one whose roundings meet ties (4/3), one whose even width
// meets them too (5/3), and the ends of the range.
const LineScale kScales[] = { { 5, 4 }, { 3, 2 }, { 7, 4 }, { 2, 1 }, { 3, 1 }, { 4, 3 }, { 5, 3 },
    { 55, 48 }, { 1, 2 }, { 1, 8 }, { 16, 1 } };

std::string Name(LineScale scale)
{
    return std::to_string(scale.numerator) + "/" + std::to_string(scale.denominator);
}

// A logical length in device pixels, the last logical pixel's part included.
int DeviceLength(int logical, LineScale scale)
{
    return int(
        (std::int64_t(logical) * scale.numerator + scale.denominator - 1) / scale.denominator);
}

TEST(ScaledLineRaster, DrawsALogicalPixelAsASquareOfTheLineWidth)
{
    // At scale 2 a zero-length line covers its logical pixel's 2 x 2 device pixels, at scale 3
    // its 3 x 3; at 3/2 the pixel's centre lies at device 1.75 and the 2 x 2 square nearest it
    // starts at 1; at 4/3 it lies at 1.5, a tie both ways, which rounds down.
    const struct {
        LineScale scale;
        int x, y;
        const char* picture;
    } cases[] = {
        { { 2, 1 }, 1, 0, "..##..\n..##..\n......\n......\n" },
        { { 3, 1 }, 1, 0, "...###\n...###\n...###\n......\n" },
        { { 3, 2 }, 1, 1, "......\n.##...\n.##...\n......\n" },
        { { 4, 3 }, 1, 1, "......\n.#....\n......\n......\n" },
    };
    for (const auto& c : cases) {
        Canvas canvas(6, 4, c.scale);
        canvas.Draw({ c.x, c.y, c.x, c.y });
        EXPECT_EQ(Picture(canvas, 6, 4), c.picture) << Name(c.scale);
    }
}

TEST(ScaledLineRaster, TakesTheLineWidthAcrossAndBreaksTiesTowardsTheFirstEndPoint)
{
    // At scale 2 the diagonal from logical (0, 0) to (2, 2) runs through device (0.5, 0.5) to
    // (4.5, 4.5): in every column the two pixels across are half a pixel off it either way. The
    // tie goes back towards the first end point, so drawn from the top left the pixels lie
    // above the ideal line, and drawn from the bottom right below it; the first column's pixel
    // above the surface is clipped.
    Canvas forward(6, 6, { 2, 1 });
    const PixelRect drawn = forward.Draw({ 0, 0, 2, 2 });
    EXPECT_EQ(Picture(forward, 6, 6), "##....\n.##...\n..##..\n...##.\n....##\n.....#\n");
    EXPECT_EQ(drawn.left, 0);
    EXPECT_EQ(drawn.top, 0);
    EXPECT_EQ(drawn.right, 6);
    EXPECT_EQ(drawn.bottom, 6);

    Canvas backward(6, 6, { 2, 1 });
    backward.Draw({ 2, 2, 0, 0 });
    EXPECT_EQ(Picture(backward, 6, 6), "#.....\n##....\n.##...\n..##..\n...##.\n....##\n");

    // A shallow line at 3/2, two rows wide, from device (0.25, 0.25) to (6.25, 1.75).
    Canvas shallow(8, 4, { 3, 2 });
    shallow.Draw({ 0, 0, 4, 1 });
    EXPECT_EQ(Picture(shallow, 8, 4), "####....\n########\n....####\n........\n");
}

// Lines on a logical area of 12 x 9 pixels, drawn on its device image at every scale.
TEST(ScaledLineRaster, LinesOfEveryKindMatchTheModelAtEveryScale)
{
    std::vector<Line> lines = {
        { 6, 4, 6, 4 }, // zero length
        { 0, 0, 11, 0 }, // along each edge
        { 0, 8, 11, 8 },
        { 0, 0, 0, 8 },
        { 11, 0, 11, 8 },
        { -3, 2, 14, 6 }, // across the area, through two edges or four
        { 4, -3, 7, 12 },
        { -5, -5, 15, 12 },
        { 13, -1, -2, 10 },
        { 11, 4, 12, 4 }, // from an edge pixel out, and back in
        { -1, 3, 0, 3 },
        { 5, 12, 5, 8 },
        { -1, 0, -1, 8 }, // just outside, along an edge
        { 12, 0, 12, 8 },
        { 0, -1, 11, -1 },
        { -5, -5, -1, -1 }, // wholly outside
        { 13, 0, 20, 8 },
        { INT_MAX - 10, 0, INT_MAX, 5 },
        { 0, INT_MIN, 5, INT_MIN + 3 },
        { INT_MIN + 4, INT_MIN, INT_MIN, INT_MAX }, // and where its clipping passes 64 bits
        { INT_MIN, INT_MAX - 1, INT_MAX, INT_MAX },
        { INT_MIN, 4, INT_MAX, 4 }, // far out: whole rows and columns, diagonals
        { 5, INT_MIN, 5, INT_MAX },
        { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
        { INT_MAX, INT_MIN, INT_MIN, INT_MAX },
        { INT_MIN, INT_MAX, INT_MAX, INT_MIN + 1 },
        { -10000000, -10000000, 10000000, 10000000 },
        { INT_MIN, 0, INT_MAX, 1 },
        { 0, INT_MIN, 1, INT_MAX },
        { 11, 0, INT_MIN, 1000000000 },
        { 5, 3, 10000000, 3 },
    };
    // Short lines from the centre in every octant, both ways, and the diagonals.
    const std::pair<int, int> directions[]
        = { { 4, 1 }, { 1, 4 }, { 3, 3 }, { 4, 0 }, { 0, 4 }, { 3, 2 }, { 2, 3 } };
    for (const auto& [dx, dy] : directions) {
        for (const int sx : { -1, 1 }) {
            for (const int sy : { -1, 1 }) {
                lines.push_back({ 6, 4, 6 + sx * dx, 4 + sy * dy });
                lines.push_back({ 6 + sx * dx, 4 + sy * dy, 6, 4 });
            }
        }
    }
    for (const StepPath path : StepPaths()) {
        for (const LineScale scale : kScales) {
            for (const Line& line : lines) {
                Canvas canvas(DeviceLength(12, scale), DeviceLength(9, scale), scale, path);
                ExpectMatchesModel(canvas, line);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(ScaledLineRaster, RandomLinesAnywhereIn32BitsMatchTheModel)
{
    for (const StepPath path : StepPaths()) {
        std::mt19937 random(20270114);
        for (const LineScale scale : kScales) {
            for (int i = 0; i < 300; ++i) {
                Canvas canvas(DeviceLength(20, scale), DeviceLength(15, scale), scale, path);
                ExpectMatchesModel(canvas, RandomLine(random, -8, 28));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The widest terms a scale may have, where the clipping's products are widest: far-out lines
// and random ones on a surface of a fixed size.
TEST(ScaledLineRaster, ScalesWithTheWidestTermsMatchTheModel)
{
    constexpr int kMax = LineScale::kMaxTerm;
    const LineScale scales[] = { { kMax, 1 }, { 1, kMax }, { kMax, kMax - 1 }, { kMax - 1, kMax } };
    const Line farOut[] = {
        { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
        { INT_MAX, INT_MIN, INT_MIN, INT_MAX },
        { INT_MIN + 4, INT_MIN, INT_MIN, INT_MAX },
        { INT_MIN, 0, INT_MAX, 1 },
        { 0, 0, 0, 0 },
    };
    for (const StepPath path : StepPaths()) {
        std::mt19937 random(20270118);
        for (const LineScale scale : scales) {
            for (const Line& line : farOut) {
                Canvas canvas(40, 30, scale, path);
                ExpectMatchesModel(canvas, line);
                if (HasFatalFailure()) return;
            }
            for (int i = 0; i < 100; ++i) {
                Canvas canvas(40, 30, scale, path);
                ExpectMatchesModel(canvas, RandomLine(random, -8, 28));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// A visible part longer than one span of steps, each span seeded on its own.
TEST(ScaledLineRaster, LinesAcrossManySpansMatchTheModel)
{
    const struct {
        int width, height; // device pixels
        LineScale scale;
        Line line;
    } cases[] = {
        { 3000, 6, { 2, 1 }, { 0, 0, 1499, 2 } }, // shallow, corner to corner
        { 3000, 6, { 2, 1 }, { 1499, 0, 0, 2 } },
        { 3000, 6, { 3, 2 }, { -5, 1, 2500, 2 } },
        { 3000, 6, { 4, 3 }, { INT_MIN, 0, INT_MAX, 4 } },
        { 3000, 6, { 7, 4 }, { INT_MAX, 3, INT_MIN, 0 } },
        { 6, 3000, { 3, 1 }, { 0, 0, 1, 999 } }, // steep
        { 6, 3000, { 5, 4 }, { 4, 2399, 0, 0 } },
        { 6, 3000, { 3, 2 }, { 0, INT_MIN, 3, INT_MAX } },
        { 2000, 2000, { 2, 1 }, { 0, 999, 999, 1 } },
    };
    for (const StepPath path : StepPaths()) {
        for (const auto& c : cases) {
            Canvas canvas(c.width, c.height, c.scale, path);
            ExpectMatchesModel(canvas, c.line);
            if (HasFatalFailure()) return;
        }
    }
}

// At a scale of one every line is the one-pixel line, by RasterLine's own loop at 1/1 and by
// the general one at fractions equal to one.
TEST(ScaledLineRaster, AtScaleOneEveryLineIsTheOnePixelLine)
{
    constexpr int kWidth = 40, kHeight = 30;
    std::vector<Line> lines = {
        { 0, 0, 39, 29 },
        { 39, 29, 0, 0 },
        { 0, 0, 4, 1 },
        { 4, 1, 0, 0 },
        { 7, 7, 7, 7 },
        { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
        { INT_MAX, INT_MIN, INT_MIN, INT_MAX },
        { INT_MIN, 7, INT_MAX, 7 },
        { -1000, 1, 1000, 2 },
    };
    std::mt19937 random(20270115);
    std::uniform_int_distribution<int> anywhere(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> near(-20, 60);
    for (int i = 0; i < 1000; ++i) {
        auto coordinate = [&] { return i % 4 == 0 ? anywhere(random) : near(random); };
        lines.push_back({ coordinate(), coordinate(), coordinate(), coordinate() });
    }
    const LineScale ones[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 1024, 1024 } };
    for (const LineScale scale : ones) {
        for (const Line& line : lines) {
            std::vector<std::uint32_t> expected(kWidth * kHeight, 0), actual(kWidth * kHeight, 0);
            const PixelRect expectedBounds
                = RasterLine(PixelBuffer { expected.data(), kWidth, kHeight, kWidth }, 1, line.x1,
                    line.y1, line.x2, line.y2);
            const PixelRect bounds
                = RasterScaledLine(PixelBuffer { actual.data(), kWidth, kHeight, kWidth }, 1, scale,
                    line.x1, line.y1, line.x2, line.y2);
            ASSERT_EQ(actual, expected) << Name(scale) << " line (" << line.x1 << ", " << line.y1
                                        << ") to (" << line.x2 << ", " << line.y2 << ")";
            ASSERT_EQ(bounds.IsEmpty(), expectedBounds.IsEmpty());
            if (!bounds.IsEmpty()) {
                ASSERT_EQ(bounds.left, expectedBounds.left);
                ASSERT_EQ(bounds.top, expectedBounds.top);
                ASSERT_EQ(bounds.right, expectedBounds.right);
                ASSERT_EQ(bounds.bottom, expectedBounds.bottom);
            }
        }
    }
}

// What the rule promises of a line in the surface's middle: at each step along its major axis
// exactly w pixels across, one run, whose centre is within half a device pixel of the ideal
// line; nothing beyond its first and last step.
TEST(ScaledLineRaster, EveryStepTakesTheLineWidthCentredOnTheIdealLine)
{
    std::mt19937 random(20270116);
    std::uniform_int_distribution<int> inside(3, 16);
    for (const LineScale scale : kScales) {
        const int width = DeviceLength(20, scale), height = DeviceLength(20, scale);
        for (int i = 0; i < 100; ++i) {
            const Line line { inside(random), inside(random), inside(random), inside(random) };
            Canvas canvas(width, height, scale);
            const PixelRect drawn = canvas.Draw(line);
            const DeviceLine ideal(
                scale.numerator, scale.denominator, line.x1, line.y1, line.x2, line.y2);
            const int w = scale.LineWidth();
            const bool xMajor = ideal.XMajor();
            const int steps = xMajor ? width : height, across = xMajor ? height : width;
            const int firstStep = xMajor ? drawn.left : drawn.top;
            const int lastStep = (xMajor ? drawn.right : drawn.bottom) - 1;
            for (int a = 0; a < steps; ++a) {
                std::vector<int> inked;
                for (int b = 0; b < across; ++b)
                    if (xMajor ? canvas.Inked(a, b) : canvas.Inked(b, a)) inked.push_back(b);
                const std::string where = Name(scale) + " line (" + std::to_string(line.x1) + ", "
                    + std::to_string(line.y1) + ") to (" + std::to_string(line.x2) + ", "
                    + std::to_string(line.y2) + ") at step " + std::to_string(a);
                if (a < firstStep || a > lastStep) {
                    ASSERT_TRUE(inked.empty()) << where;
                    continue;
                }
                ASSERT_EQ(int(inked.size()), w) << where;
                ASSERT_EQ(inked.back() - inked.front(), w - 1) << where;
                // |centre - B(a)| <= 1/2, where the centre is the middle of the run.
                const Fraction centre(2 * inked.front() + w - 1, 2);
                ASSERT_TRUE(Fraction(1, 2) >= (centre - ideal.MinorAt(a)).Abs()) << where;
            }
        }
    }
}

TEST(ScaledLineRaster, ByteMasksTakeThePixelsOfImages)
{
    constexpr int kWidth = 45, kHeight = 33;
    std::mt19937 random(20270117);
    for (const LineScale scale : kScales) {
        for (int i = 0; i < 50; ++i) {
            const Line line = RandomLine(random, -8, 28);
            std::vector<std::uint32_t> image(kWidth * kHeight, 0);
            std::vector<std::uint8_t> mask(kWidth * kHeight, 0);
            const PixelRect imageBounds
                = RasterScaledLine(PixelBuffer { image.data(), kWidth, kHeight, kWidth }, 1, scale,
                    line.x1, line.y1, line.x2, line.y2);
            const PixelRect maskBounds
                = RasterScaledLine(MaskBuffer { mask.data(), kWidth, kHeight, kWidth }, 1, scale,
                    line.x1, line.y1, line.x2, line.y2);
            ASSERT_EQ(std::vector<std::uint32_t>(mask.begin(), mask.end()), image);
            ASSERT_EQ(maskBounds.left, imageBounds.left);
            ASSERT_EQ(maskBounds.top, imageBounds.top);
            ASSERT_EQ(maskBounds.right, imageBounds.right);
            ASSERT_EQ(maskBounds.bottom, imageBounds.bottom);
        }
    }
}

TEST(ScaledLineRasterDeathTest, AScaleOutOfRangeIsACallersError)
{
    const LineScale unsupported[]
        = { { 0, 1 }, { 1, 0 }, { -2, 1 }, { 3, -1 }, { LineScale::kMaxTerm + 1, 1 } };
    for (const LineScale scale : unsupported) {
        std::uint32_t pixels[16] = {};
        const PixelBuffer buffer { pixels, 4, 4, 4 };
        PixelRect drawn { 0, 0, 1, 1 };
#ifdef SEGDRAW_CHECK_CONTRACTS
        EXPECT_DEATH(drawn = RasterScaledLine(buffer, 1, scale, 0, 0, 3, 3), "scale");
#else
        // Without the check, nothing is drawn.
        drawn = RasterScaledLine(buffer, 1, scale, 0, 0, 3, 3);
        EXPECT_TRUE(drawn.IsEmpty()) << Name(scale);
        EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + 16), std::vector<std::uint32_t>(16));
#endif
    }
}

} // namespace
