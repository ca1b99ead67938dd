#pragma once
// The rasteriser held to the model of the ideal line on every pixel: a buffer with a guard band
// around it, in the same allocation, that must stay untouched. Shared by the unit tests and the
// fuzz target. At a scale other than 1/1 the buffer's pixels are device pixels, and the scaled
// rasteriser is held to the model of the device line.

#include "models/DeviceLine.h"
#include "models/IdealLine.h"
#include "platform/drawing/LineRaster.h"
#include "platform/drawing/ScaledLineRaster.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace models {

struct Line {
    int x1, y1, x2, y2;
};

class Canvas {
public:
    static constexpr std::uint32_t kInk = 0xffff0000;
    static constexpr int kGuard = 2;

    Canvas(int width, int height, platform::Drawing::LineScale scale = {},
        platform::Drawing::StepPath path = platform::Drawing::StepPath::Fastest)
        : width(width)
        , height(height)
        , scale(scale)
        , path(path)
        , stride(width + 2 * kGuard)
        , memory(std::size_t(stride) * std::size_t(height + 2 * kGuard), 0)
    {
    }

    platform::Drawing::PixelRect Draw(Line line)
    {
        const platform::Drawing::PixelBuffer buffer { memory.data() + kGuard * stride + kGuard,
            width, height, stride };
        if (scale == platform::Drawing::LineScale {})
            return platform::Drawing::RasterLine(
                buffer, kInk, line.x1, line.y1, line.x2, line.y2, path);
        return platform::Drawing::RasterScaledLine(
            buffer, kInk, scale, line.x1, line.y1, line.x2, line.y2, path);
    }

    // Whether (x, y), which may lie in the guard band, has been set.
    bool Inked(int x, int y) const
    {
        return memory[std::size_t((y + kGuard) * stride + x + kGuard)] == kInk;
    }

    // The first pixel of the buffer or its guard band that differs from the model, or bounds
    // that are not those of the pixels the model sets; nothing if all agree.
    std::optional<std::string> Mismatch(Line line, platform::Drawing::PixelRect drawn) const
    {
        const bool oneToOne = scale == platform::Drawing::LineScale {};
        const DeviceLine device(
            scale.numerator, scale.denominator, line.x1, line.y1, line.x2, line.y2);
        platform::Drawing::PixelRect expected;
        for (int y = -kGuard; y < height + kGuard; ++y) {
            for (int x = -kGuard; x < width + kGuard; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < width && y < height;
                const bool ideal = inside
                    && (oneToOne ? OnIdealLine(x, y, line.x1, line.y1, line.x2, line.y2)
                                 : device.Covers(x, y));
                if (ideal) expected = expected.United({ x, y, x + 1, y + 1 });
                if (Inked(x, y) != ideal)
                    return Describe(line) + ": pixel (" + std::to_string(x) + ", "
                        + std::to_string(y) + ") is " + (ideal ? "missing" : "set");
            }
        }
        const bool same = drawn.IsEmpty() == expected.IsEmpty()
            && (expected.IsEmpty()
                || (drawn.left == expected.left && drawn.top == expected.top
                    && drawn.right == expected.right && drawn.bottom == expected.bottom));
        if (!same) return Describe(line) + ": wrong bounds";
        return std::nullopt;
    }

private:
    std::string Describe(Line line) const
    {
        return "line (" + std::to_string(line.x1) + ", " + std::to_string(line.y1) + ") to ("
            + std::to_string(line.x2) + ", " + std::to_string(line.y2) + ") on "
            + std::to_string(width) + " x " + std::to_string(height) + " at "
            + std::to_string(scale.numerator) + "/" + std::to_string(scale.denominator)
            + (path == platform::Drawing::StepPath::Plain ? " (plain)" : "");
    }

    int width, height;
    platform::Drawing::LineScale scale;
    platform::Drawing::StepPath path;
    std::ptrdiff_t stride;
    std::vector<std::uint32_t> memory;
};

} // namespace models
