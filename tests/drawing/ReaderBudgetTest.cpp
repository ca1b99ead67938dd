// The start-up decides under a limit on the address space whether a press may use every core, by
// what that takes; the reader's part is an estimate there, which must cover the buffers a stream
// takes at once, so that a larger block or slice fails here rather than the window under a limit.
#include "drawing/PointFileStream.h"
#include "platform/startup/AddressSpaceBudget.h"

#include <gtest/gtest.h>

#include <numeric>

TEST(ReaderBudget, TheStartUpsEstimateCoversWhatAStreamTakesOnEveryCore)
{
    for (const unsigned workers : { 1u, 14u, 63u }) {
        const std::vector<std::size_t> buffers
            = drawing::PointFileStream::BuffersAtOnce({}, workers);
        EXPECT_LE(std::accumulate(buffers.begin(), buffers.end(), std::size_t(0)),
            platform::Startup::kReaderBytesOnEveryCore)
            << workers << " workers";
    }
}
