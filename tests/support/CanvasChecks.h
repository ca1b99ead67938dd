#pragma once
// What the rasteriser tests ask of a model canvas: a line drawn and held to the model, and the
// canvas as rows of '#' and '.' for a test to compare with a picture it spells out.

#include "models/RasterCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

inline void ExpectMatchesModel(models::Canvas& canvas, models::Line line)
{
    const std::optional<std::string> mismatch = canvas.Mismatch(line, canvas.Draw(line));
    ASSERT_FALSE(mismatch) << *mismatch;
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
