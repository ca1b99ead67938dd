// The rasterisers' inner loops, plain and vector, each held to the models on the lines where
// they part ways: along an axis, diagonal, runs along a row shorter and longer than one vector
// store, clipped at each edge, far out, of zero length; and byte masks against images, whose
// runs take more pixels a store.
#include "platform/drawing/ScaledLineRaster.h"
#include "models/RasterCheck.h"
#include "tests/support/CanvasChecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using models::Canvas;
using models::Line;
using platform::Drawing::LineScale;
using platform::Drawing::MaskBuffer;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using platform::Drawing::RasterScaledLine;
using platform::Drawing::StepPath;

// A logical area of 70 x 40 pixels: at scale 2 a row holds 140 device pixels, more than a
// vector store of 32-bit pixels (16) or of bytes (64) takes.
constexpr int kWidth = 70, kHeight = 40;

const Line kLines[] = {
    { 0, 0, 69, 0 }, // along each edge, both ways
    { 69, 39, 0, 39 },
    { 0, 0, 0, 39 },
    { 69, 39, 69, 0 },
    { 5, 7, 60, 7 }, // along an axis inside
    { 60, 7, 5, 7 },
    { 33, 2, 33, 30 },
    { 0, 0, 39, 39 }, // the diagonals
    { 39, 39, 0, 0 },
    { 39, 0, 0, 39 },
    { 0, 39, 39, 0 },
    { 0, 0, 69, 1 }, // runs longer than a store
    { 69, 2, 0, 0 },
    { 0, 39, 69, 37 },
    { -100, 5, 200, 8 },
    { 0, 0, 40, 20 }, // runs of two, and just under
    { 0, 0, 39, 20 },
    { 40, 20, 0, 0 },
    { 0, 0, 69, 23 }, // of three, with ties
    { -20, 10, 30, 20 }, // clipped at the left, the right, the top, the bottom
    { 40, 10, 100, 25 },
    { 10, -15, 30, 25 },
    { 10, 20, 40, 70 },
    { 30, 20, -10, 25 }, // and from inside out, the other way
    { 30, 20, 120, 15 },
    { -50, -30, 120, 70 }, // at all four
    { 120, -30, -50, 70 },
    { INT_MIN, 3, INT_MAX, 4 }, // far out
    { INT_MAX, 30, INT_MIN, 20 },
    { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
    { 5, INT_MIN, 6, INT_MAX },
    { -10000000, 17, 10000000, 18 },
    { 0, 0, 0, 0 }, // zero length, in the corners, the middle, and outside
    { 69, 39, 69, 39 },
    { 35, 20, 35, 20 },
    { -1, -1, -1, -1 },
};

const LineScale kScales[] = { { 1, 1 }, { 2, 1 }, { 3, 2 }, { 3, 1 }, { 5, 4 } };

int DeviceLength(int logical, LineScale scale)
{
    return int(
        (std::int64_t(logical) * scale.numerator + scale.denominator - 1) / scale.denominator);
}

std::string Name(StepPath path, LineScale scale)
{
    return std::string(path == StepPath::Plain ? "plain" : "vector") + " at "
        + std::to_string(scale.numerator) + "/" + std::to_string(scale.denominator);
}

TEST(LineSteps, EveryPathMatchesTheModel)
{
    for (const StepPath path : StepPaths()) {
        for (const LineScale scale : kScales) {
            for (const Line& line : kLines) {
                Canvas canvas(
                    DeviceLength(kWidth, scale), DeviceLength(kHeight, scale), scale, path);
                ExpectMatchesModel(canvas, line);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Rows past one seed of the row-by-row loop (1024 rows), and steps past one of the step-by-step
// loop, on a surface larger than that each way.
TEST(LineSteps, EveryPathMatchesTheModelAcrossManySeeds)
{
    const struct {
        LineScale scale;
        Line line;
    } cases[] = {
        { { 1, 1 }, { 0, 0, 2099, 1049 } }, // runs of two, 1050 rows
        { { 1, 1 }, { 2099, 1049, 0, 0 } },
        { { 1, 1 }, { -3000, 1099, 5000, -10 } },
        { { 1, 1 }, { 0, 0, 1099, 2099 } }, // steep
        { { 2, 1 }, { 0, 0, 1049, 540 } }, // 1082 device rows
        { { 2, 1 }, { 1049, 549, 0, 0 } },
        { { 2, 1 }, { 0, 549, 549, 0 } },
    };
    for (const StepPath path : StepPaths()) {
        for (const auto& c : cases) {
            Canvas canvas(2100, 1100, c.scale, path);
            ExpectMatchesModel(canvas, c.line);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(LineSteps, ByteMasksTakeThePixelsOfImagesOnEveryPath)
{
    for (const StepPath path : StepPaths()) {
        for (const LineScale scale : kScales) {
            const int width = DeviceLength(kWidth, scale), height = DeviceLength(kHeight, scale);
            for (const Line& line : kLines) {
                std::vector<std::uint32_t> image(std::size_t(width * height), 0);
                std::vector<std::uint8_t> mask(std::size_t(width * height), 0);
                const PixelRect imageBounds
                    = RasterScaledLine(PixelBuffer { image.data(), width, height, width }, 1, scale,
                        line.x1, line.y1, line.x2, line.y2, path);
                const PixelRect maskBounds
                    = RasterScaledLine(MaskBuffer { mask.data(), width, height, width }, 1, scale,
                        line.x1, line.y1, line.x2, line.y2, path);
                const std::string where = Name(path, scale) + " line (" + std::to_string(line.x1)
                    + ", " + std::to_string(line.y1) + ") to (" + std::to_string(line.x2) + ", "
                    + std::to_string(line.y2) + ")";
                ASSERT_EQ(std::vector<std::uint32_t>(mask.begin(), mask.end()), image) << where;
                ASSERT_EQ(maskBounds.left, imageBounds.left) << where;
                ASSERT_EQ(maskBounds.top, imageBounds.top) << where;
                ASSERT_EQ(maskBounds.right, imageBounds.right) << where;
                ASSERT_EQ(maskBounds.bottom, imageBounds.bottom) << where;
            }
        }
    }
}

} // namespace
