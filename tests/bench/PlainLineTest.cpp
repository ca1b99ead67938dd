// The floor programs' line against the model of the ideal line, every pixel of the area and of a
// guard band around it: the pixels segdraw draws, for lines inside, clipped at each edge, and
// with end points anywhere in 32 bits.
#include "bench/PlainLine.h"
#include "models/IdealLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Line {
    int x1, y1, x2, y2;
};

// The first pixel of the area or its guard band that differs from the model, or "".
std::string Mismatch(int width, int height, Line line)
{
    constexpr int kGuard = 2;
    const int stride = width + 2 * kGuard;
    std::vector<std::uint8_t> memory(std::size_t(stride) * std::size_t(height + 2 * kGuard), 0);
    bench::DrawPlainLine<std::uint8_t>(memory.data() + kGuard * stride + kGuard, width, height,
        stride, 1, line.x1, line.y1, line.x2, line.y2);
    for (int y = -kGuard; y < height + kGuard; ++y) {
        for (int x = -kGuard; x < width + kGuard; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < width && y < height;
            const bool ideal
                = inside && models::OnIdealLine(x, y, line.x1, line.y1, line.x2, line.y2);
            if ((memory[std::size_t((y + kGuard) * stride + x + kGuard)] != 0) != ideal)
                return "line (" + std::to_string(line.x1) + ", " + std::to_string(line.y1)
                    + ") to (" + std::to_string(line.x2) + ", " + std::to_string(line.y2) + ") on "
                    + std::to_string(width) + " x " + std::to_string(height) + ": pixel ("
                    + std::to_string(x) + ", " + std::to_string(y) + ") is "
                    + (ideal ? "missing" : "set");
        }
    }
    return "";
}

TEST(PlainLine, ChosenLinesAreTheModelsOnTheDrawingArea)
{
    constexpr int kMax = INT_MAX, kMin = INT_MIN;
    const Line lines[] = {
        // Inside: each octant, the axes, a point, and ties between two pixels.
        { 10, 10, 300, 100 },
        { 300, 100, 10, 10 },
        { 10, 100, 300, 10 },
        { 300, 10, 10, 100 },
        { 10, 10, 100, 300 },
        { 100, 300, 10, 10 },
        { 10, 300, 100, 10 },
        { 100, 10, 10, 300 },
        { 0, 0, 655, 0 },
        { 655, 415, 655, 0 },
        { 0, 0, 415, 415 },
        { 7, 9, 7, 9 },
        { 0, 0, 2, 1 },
        { 2, 1, 0, 0 },
        { 0, 0, 1, 2 },
        { 1, 2, 0, 0 },
        { 0, 0, 654, 1 },
        // Clipped at each edge and corner, and passing just outside.
        { -100, 50, 700, 300 },
        { 700, 300, -100, 50 },
        { 50, -100, 300, 500 },
        { 300, 500, 50, -100 },
        { -5, -3, 20, 12 },
        { 660, 420, 640, 400 },
        { -1, 0, 0, -1 },
        { -2, 1, 1, -2 },
        { -1, -1, -1, 415 },
        { 656, 3, 656, 9 },
        { 0, 416, 655, 416 },
        { -1, 416, 656, 415 },
        // End points far out in 32 bits: across the whole range, and lines through the area
        // from far away on either side.
        { kMin, kMin, kMax, kMax },
        { kMax, kMax, kMin, kMin },
        { kMin, 0, kMax, 0 },
        { kMax, 415, kMin, 415 },
        { kMin, 3, kMax, 5 },
        { 0, kMin, 5, kMax },
        { kMin, kMax, kMax, kMin },
        { kMin, kMin, 10, 10 },
        { 10, 10, kMax, kMin + 20 },
        { kMin, 200, kMax, 201 },
        { 300, kMin, 301, kMax },
        { -2000000000, -1000000000, 2000000000, 1000000416 },
        { kMin, kMin, kMin, kMin },
        { kMax, 5, kMax, 5 },
    };
    for (const Line& line : lines)
        EXPECT_EQ(Mismatch(656, 416, line), "");
}

// Random lines on small areas, so that the model can be asked of every pixel: near the area
// (the clip in 64 bits), far out (past 2^30, in 128 bits), and through an inside point from
// either side at every distance up to the ends of 32 bits, which far lines at random seldom
// pass.
TEST(PlainLine, RandomLinesAreTheModels)
{
    std::mt19937 random(7);
    auto within = [&](std::int64_t low, std::int64_t high) {
        return int(std::uniform_int_distribution<std::int64_t>(low, high)(random));
    };
    const struct {
        int width, height;
    } areas[] = { { 1, 1 }, { 16, 11 }, { 5, 40 } };
    for (const auto [width, height] : areas) {
        for (int i = 0; i < 3000; ++i) {
            const int near = 3 * (width + height);
            const Line nearby { within(-near, near), within(-near, near), within(-near, near),
                within(-near, near) };
            const Line far { within(INT_MIN, INT_MAX), within(INT_MIN, INT_MAX),
                within(INT_MIN, INT_MAX), within(INT_MIN, INT_MAX) };
            const int ux = within(-1000, 1000), uy = within(-1000, 1000);
            const int px = within(0, width - 1), py = within(0, height - 1);
            const std::int64_t reach
                = (INT_MAX - 1000) / std::max({ 1, std::abs(ux), std::abs(uy) });
            const std::int64_t back = within(0, reach) >> within(0, 31);
            const std::int64_t ahead = within(0, reach) >> within(0, 31);
            const Line through { int(px - back * ux), int(py - back * uy), int(px + ahead * ux),
                int(py + ahead * uy) };
            for (const Line& line : { nearby, far, through }) {
                const std::string mismatch = Mismatch(width, height, line);
                ASSERT_EQ(mismatch, "");
            }
        }
    }
}

} // namespace
