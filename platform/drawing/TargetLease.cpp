/*
 * Carries one loan of pixels from borrowing to return, with the drawn changes reported in between
 * and once more before the return.
 */
#include "platform/drawing/TargetLease.h"

#include "platform/contracts/Contract.h"

#include <utility>

namespace platform::Drawing {

void TargetLease::Borrow(LineTarget& target)
{
    SEGDRAW_CONTRACT(!lender, "pixels are lent by one target at a time");
    pixels = target.LendPixels();
    SEGDRAW_CONTRACT(pixels.width <= 0 || pixels.stride >= pixels.width,
        "a pixel buffer's stride is at least its width");
    scale = target.Scale();
    // Set last, so that an exception from the calls above leaves no lender recorded.
    lender = &target;
}

void TargetLease::Tell()
{
    if (!dirty.IsEmpty()) lender->Drawn(std::exchange(dirty, {}));
}

void TargetLease::GiveBack()
{
    Tell();
    std::exchange(lender, nullptr)->GiveBackPixels();
}

} // namespace platform::Drawing
