// What the process sets for itself at its start, each in a process of its own: a write into a
// pipe whose reader has gone fails and the program goes on; a thread that allocates reserves no
// heap of its own; an allocation failure that nothing catches ends the program with one line and
// exit code 1.
#include "platform/startup/ProcessDefaults.h"
#include "platform/threading/StackSizedThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace {

using platform::Startup::SetProcessDefaults;

TEST(ProcessDefaultsDeathTest, AWriteIntoAPipeWithoutReaderFailsAndTheProgramGoesOn)
{
    EXPECT_EXIT(
        {
            SetProcessDefaults("segdraw");
            int ends[2];
            if (pipe(ends) != 0) std::_Exit(2);
            close(ends[0]);
            const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
            std::_Exit(failed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their own allocators
std::size_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

TEST(ProcessDefaultsDeathTest, AThreadThatAllocatesReservesNoHeapOfItsOwn)
{
    EXPECT_EXIT(
        {
            SetProcessDefaults("segdraw");
            const std::size_t before = AddressSpaceInUse();
            std::size_t during = 0;
            platform::Threading::StackSizedThread thread(64 << 10, [&during] {
                std::free(std::malloc(64));
                during = AddressSpaceInUse();
            });
            thread.join();
            std::_Exit(during - before < (8u << 20) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

[[gnu::noinline]] void RunOutOfMemory()
{
    throw std::bad_alloc();
}

// As where a C library or Qt calls back in: an error cannot pass.
void RunOutOfMemoryWhereNothingCatches() noexcept
{
    RunOutOfMemory();
}

TEST(ProcessDefaultsDeathTest, AnAllocationFailureNothingCatchesEndsTheProgramWithOneLine)
{
    EXPECT_EXIT(
        {
            SetProcessDefaults("segdraw");
            RunOutOfMemoryWhereNothingCatches();
        },
        testing::ExitedWithCode(1), "^segdraw: out of memory\n$");
}

} // namespace
