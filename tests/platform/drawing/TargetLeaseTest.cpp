// The line batcher's hold on a target's pixels: it holds the target that lent them until that
// one wants them back, tells it what was drawn before it gives them back, and refuses pixels
// whose rows overlap.
#include "platform/drawing/TargetLease.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Drawing::LineScale;
using platform::Drawing::LineTarget;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using platform::Drawing::TargetLease;

// A target of 4 by 2 pixels that logs each call made on it, so that a test can compare the whole
// sequence, order included.
class Noting final : public LineTarget {
public:
    explicit Noting(int stride = 4)
        : stride(stride)
    {
    }
    PixelBuffer LendPixels() override
    {
        noted.push_back("lent");
        return { pixels, 4, 2, stride };
    }
    void Drawn(PixelRect changed) override
    {
        // Only the columns are noted, so these tests do not check the rows of what was drawn.
        noted.push_back("drawn " + std::to_string(changed.left) + ".." + std::to_string(changed.right));
    }
    // Giving back withdraws the wish that Ask raised.
    void GiveBackPixels() override
    {
        noted.push_back("given back");
        WantPixelsBack(false);
    }
    void Ask() { WantPixelsBack(true); }

    // Room for two rows of four at the default stride.
    std::uint32_t pixels[8] {};
    int stride;
    std::vector<std::string> noted;
};

TEST(TargetLease, HoldsTheLenderUntilItWantsItsPixelsBackAndTellsWhatWasDrawnFirst)
{
    Noting one, other;
    TargetLease lease;
    EXPECT_FALSE(lease.Holds(one));
    lease.Borrow(one);
    EXPECT_EQ(lease.Pixels().pixels, one.pixels);
    EXPECT_TRUE(lease.Holds(one));
    EXPECT_FALSE(lease.Holds(other));
    EXPECT_FALSE(lease.WantedBack());

    lease.Tell(); // nothing drawn: nothing told
    lease.Drawn({ 0, 0, 1, 1 });
    // The two areas are told as one that spans both: 0..1 and 2..3 become 0..3.
    lease.Drawn({ 2, 1, 3, 2 });
    one.Ask();
    EXPECT_FALSE(lease.Holds(one)) << "wanted back";
    EXPECT_TRUE(lease.WantedBack());
    lease.GiveBack();
    EXPECT_EQ(lease.Lender(), nullptr);
    EXPECT_EQ(one.noted, (std::vector<std::string> { "lent", "drawn 0..3", "given back" }));

    // The same lease serves a second target, and with no "drawn" in its log, nothing carries over
    // from the first.
    lease.Borrow(other);
    EXPECT_TRUE(lease.Holds(other));
    lease.GiveBack();
    EXPECT_EQ(other.noted, (std::vector<std::string> { "lent", "given back" }));
}

TEST(TargetLeaseDeathTest, RefusesAStrideShorterThanTheWidthAndASecondLender)
{
#ifndef SEGDRAW_CHECK_CONTRACTS
    GTEST_SKIP() << "a build without contract checks";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // At a stride of 3 the second row would start at index 3, which is the first row's last pixel.
    EXPECT_DEATH(
        {
            Noting overlapping(3);
            TargetLease lease;
            lease.Borrow(overlapping);
        },
        "stride is at least its width");
    // Both targets have a valid stride, so only the second Borrow can end the process.
    EXPECT_DEATH(
        {
            Noting one;
            Noting other;
            TargetLease lease;
            lease.Borrow(one);
            lease.Borrow(other);
        },
        "one target at a time");
}

} // namespace
