#pragma once
// What the rasteriser tests ask of a model canvas: a line drawn and held to the model, the
// canvas as rows of '#' and '.' for a test to compare with a picture it spells out, and random
// lines to draw on it.

#include "models/RasterCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

inline void ExpectMatchesModel(models::Canvas& canvas, models::Line line)
{
    const std::optional<std::string> mismatch = canvas.Mismatch(line, canvas.Draw(line));
    ASSERT_FALSE(mismatch) << *mismatch;
}

// The rasterisers' inner loops that this processor runs: the plain one, and the vector one
// where it has the instructions.
inline std::vector<platform::Drawing::StepPath> StepPaths()
{
    if (platform::Drawing::HasVectorSteps())
        return { platform::Drawing::StepPath::Plain, platform::Drawing::StepPath::Vector };
    return { platform::Drawing::StepPath::Plain };
}

inline std::string Picture(const models::Canvas& canvas, int width, int height)
{
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rows += canvas.Inked(x, y) ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

// A line whose coordinates lie anywhere in 32 bits one time in four, a thousand times a near one
// another time in four, and near (from `nearFirst` to `nearLast`) otherwise.
inline models::Line RandomLine(std::mt19937& random, int nearFirst, int nearLast)
{
    std::uniform_int_distribution<int> anywhere(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> near(nearFirst, nearLast);
    std::uniform_int_distribution<int> kind(0, 3);
    auto coordinate = [&] {
        switch (kind(random)) {
        case 0:
            return anywhere(random);
        case 1:
            return near(random) * 1000;
        default:
            return near(random);
        }
    };
    return { coordinate(), coordinate(), coordinate(), coordinate() };
}
