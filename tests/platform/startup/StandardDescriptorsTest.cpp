// Standard descriptors closed at the start are opened on /dev/null, and the next file opened
// takes a number beyond them; those open are left as they are. Each case in a process of its own;
// the child's exit code has a bit for each descriptor left wrong, and 8 for the file.
#include "platform/startup/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::Startup::OpenClosedStandardDescriptors;

bool OnDevNull(int descriptor)
{
    struct stat null {
    }, open {};
    return ::stat("/dev/null", &null) == 0 && ::fstat(descriptor, &open) == 0
        && S_ISCHR(open.st_mode) && open.st_rdev == null.st_rdev;
}

class StandardDescriptorsDeathTest : public testing::TestWithParam<std::vector<int>> { };

TEST_P(StandardDescriptorsDeathTest, ThoseClosedOpenOnDevNullAndAFileOpensBeyondThem)
{
    const std::vector<int> closed = GetParam();
    EXPECT_EXIT(
        {
            // Every one on something that is not /dev/null, so that what is left shows.
            int ends[2];
            if (::pipe(ends) != 0) std::_Exit(2);
            for (int descriptor : { 0, 1, 2 })
                ::dup2(descriptor == 0 ? ends[0] : ends[1], descriptor);
            for (int descriptor : closed)
                ::close(descriptor);
            OpenClosedStandardDescriptors();
            int wrong = 0;
            for (int descriptor : { 0, 1, 2 }) {
                const bool wasClosed
                    = std::find(closed.begin(), closed.end(), descriptor) != closed.end();
                if (OnDevNull(descriptor) != wasClosed) wrong |= 1 << descriptor;
            }
            if (::open("/dev/null", O_RDONLY) <= STDERR_FILENO) wrong |= 8;
            std::_Exit(wrong);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Closed, StandardDescriptorsDeathTest,
    testing::Values(std::vector<int> {}, std::vector<int> { 0 }, std::vector<int> { 1 },
        std::vector<int> { 2 }, std::vector<int> { 0, 2 }, std::vector<int> { 0, 1, 2 }));

} // namespace
