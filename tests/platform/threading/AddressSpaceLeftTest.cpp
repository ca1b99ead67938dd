// The address space left under a limit: none told without one; under one, what the process can
// still map, within a page or two, less what each new mapping takes. Under a limit in a process
// of its own, which the limit goes with; its exit code has a bit for each check that failed.
#include "platform/threading/AddressSpaceLeft.h"

#include "tests/support/AddressSpace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/mman.h>
#include <sys/resource.h>

namespace {

using platform::Threading::AddressSpaceLeft;

TEST(AddressSpaceLeft, IsNotToldWithoutALimit)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "the tests run under a limit";
    EXPECT_FALSE(AddressSpaceLeft().has_value());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // shadow memory: terabytes
constexpr std::size_t kMiB = 1 << 20;

void* Map(std::size_t bytes)
{
    void* const mapped
        = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

bool CanMap(std::size_t bytes)
{
    void* const mapped = Map(bytes);
    if (mapped) munmap(mapped, bytes);
    return mapped != nullptr;
}

TEST(AddressSpaceLeftDeathTest, IsWhatCanStillBeMappedLessEachNewMapping)
{
    EXPECT_EXIT(
        {
            testing_support::LimitAddressSpace(64 * kMiB);
            const std::size_t left = AddressSpaceLeft().value_or(0);
            int failed = 0;
            if (left < 63 * kMiB || left > 65 * kMiB) failed |= 1;
            if (!CanMap(left - kMiB) || CanMap(left + kMiB)) failed |= 2;
            if (!Map(16 * kMiB)) failed |= 4;
            const std::size_t after = AddressSpaceLeft().value_or(0);
            if (after + 15 * kMiB > left || after + 17 * kMiB < left) failed |= 8;
            std::_Exit(failed);
        },
        testing::ExitedWithCode(0), "");
}
#endif

} // namespace
