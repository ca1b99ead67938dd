// How many masks a target gets: one a thread while they fit the budget, fewer for a larger
// target, none with one thread or room for fewer than two; and the masks made to that count.
#include "platform/drawing/MaskBudget.h"

#include <gtest/gtest.h>

namespace {

using platform::Drawing::MaskBudget;
using platform::Drawing::Masks;

TEST(MaskBudget, AMaskAThreadWhileTheyFitFewerForALargerTargetNoneBelowTwo)
{
    struct Case {
        unsigned threads;
        std::size_t pixels;
        std::size_t masks;
    };
    const std::size_t budget = MaskBudget::kBytes;
    const Case cases[] = {
        { 16, 656 * 416, 16 }, // the drawing area
        { 3, 656 * 416, 3 },
        { 16, budget / 5, 5 }, // a screen at a high scale
        { 16, budget / 2, 2 },
        { 16, budget / 2 + 1, 0 }, // room for one alone
        { 1, 656 * 416, 0 }, // no workers
        { 16, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskBudget::Count(c.threads, c.pixels), c.masks)
            << c.threads << " threads, " << c.pixels << " pixels";
        EXPECT_EQ(MaskBudget::Bytes(c.threads, c.pixels), c.masks * c.pixels);
    }
}

TEST(MaskBudget, MakesTheMasksItCountsAndNoneWhereItCountsNone)
{
    platform::Threading::Meeting meeting;
    Masks masks { meeting };
    EXPECT_TRUE(MaskBudget::Make(masks, 3, 64, 32));
    EXPECT_EQ(masks.Count(), 3u);
    EXPECT_FALSE(MaskBudget::Make(masks, 1, 64, 32));
    EXPECT_EQ(masks.Count(), 0u) << "those made before are given back";
}

} // namespace
