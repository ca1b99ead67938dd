// A read of the point file that fails (an I/O error, as from a bad sector), made by the
// failing-reads shim linked in: the data ends where the read failed, by the reading rules, and
// the error is kept once a read reaches that place, however far the workers read ahead; the
// window says it in one line and draws what came before it.
#include "drawing/LoadAndDraw.h"
#include "drawing/PointFileStream.h"
#include "tests/support/Surfaces.h"
#include "tests/support/WorkingDirectory.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using drawing::PointFileStream;
using platform::Threading::WorkerPool;

// Every read of body.txt at or past the offset fails, while it lives.
class FailingReads {
public:
    explicit FailingReads(std::size_t from)
    {
        ::setenv("SEGDRAW_FAILING_READS", std::to_string(from).c_str(), 1);
    }
    ~FailingReads() { ::unsetenv("SEGDRAW_FAILING_READS"); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

struct Buffering {
    PointFileStream::Sizes sizes;
    unsigned workers;
};

const Buffering kBufferings[]
    = { { {}, 4 }, { { 64 << 10, 4 << 10 }, 3 }, { { 7, 3 }, 2 }, { {}, 0 } };

// The reads until the first that fails, and the error the stream holds then.
struct Outcome {
    std::vector<std::int32_t> reads;
    int error;
};

Outcome ReadUntilItFails(const Buffering& buffering, std::size_t most = SIZE_MAX)
{
    WorkerPool workers(buffering.workers);
    PointFileStream stream("body.txt", buffering.sizes, workers);
    Outcome outcome { {}, 0 };
    for (std::int32_t value = 0; outcome.reads.size() < most;) {
        stream >> value;
        if (stream.Failed()) break;
        outcome.reads.push_back(value);
    }
    stream.EndGivingTurns();
    outcome.error = stream.ReadError();
    return outcome;
}

TEST(ReadError, EndsTheDataWhereItHappened)
{
    const struct {
        const char* name;
        std::size_t failsFrom;
        std::vector<std::int32_t> reads;
        int error;
    } cases[] = {
        { "at the start", 0, {}, EIO },
        { "in a token, which ends there", 7, { 1, 22, 33 }, EIO },
        { "after whitespace", 9, { 1, 22, 333 }, EIO },
        { "past the end of the file", 100, { 1, 22, 333, 4444 }, 0 },
    };
    const testing_support::WorkingDirectory folder;
    folder.WritePointFile("1 22 333 4444\n");
    for (const auto& c : cases) {
        for (const Buffering& buffering : kBufferings) {
            const FailingReads failing(c.failsFrom);
            const Outcome outcome = ReadUntilItFails(buffering);
            EXPECT_EQ(outcome.reads, c.reads) << c.name << ", " << buffering.workers << " workers";
            EXPECT_EQ(outcome.error, c.error) << c.name << ", " << buffering.workers << " workers";
        }
    }
}

// A large file, read ahead in parts on the workers: the error ends the data in the middle of a
// record, whichever part meets it; and where the reads end before it, nothing is kept, though
// the block read ahead met it.
TEST(ReadError, InALargeFileIsKeptOnlyWhereTheReadsReachIt)
{
    const testing_support::WorkingDirectory folder;
    std::string file;
    for (int i = 0; i < 150'000; ++i)
        file += "1000 2000 3000 4000\n";
    folder.WritePointFile(file);
    const std::size_t record = 100'003; // it fails after "1000 20"
    const FailingReads failing(20 * record + 7);
    // Blocks large enough to read the file in a few.
    for (const Buffering& buffering : { kBufferings[0], kBufferings[1], kBufferings[3] }) {
        const Outcome whole = ReadUntilItFails(buffering);
        ASSERT_EQ(whole.reads.size(), 4 * record + 2) << buffering.workers << " workers";
        EXPECT_EQ(whole.reads.back(), 20);
        EXPECT_EQ(whole.error, EIO);
        EXPECT_EQ(ReadUntilItFails(buffering, 4 * record + 1).error, 0);
    }
}

TEST(ReadError, IsSaidByTheWindowWhichDrawsWhatCameBefore)
{
    const testing_support::WorkingDirectory folder;
    const std::string first = "2\n10 100 400 100\n";
    folder.WritePointFile(first + "20 20 300 300\n");
    const FailingReads failing(first.size());
    platform::Forms::PictureBox area;
    area.Size({ 656, 416 });
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(drawing::LoadAndDraw(area));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        QCoreApplication::applicationName().toStdString()
            + ": cannot read body.txt: Input/output error\n");
    EXPECT_EQ(testing_support::DifferingPixels(testing_support::Shown(area),
                  testing_support::Expected({ 656, 416 }, { { 10, 100, 400, 100 } })),
        0);
}

} // namespace
