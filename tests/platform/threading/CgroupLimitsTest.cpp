// The limits of the process's cgroups, read from trees shaped as /proc/self and /sys/fs/cgroup:
// cgroup v2 and v1, mounted whole or from a container's own cgroup, a limit on the process's own
// cgroup or an ancestor's, and none.
#include "platform/threading/CpuQuota.h"
#include "platform/threading/MemoryCgroup.h"
#include "tests/support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Threading::CpuQuotaCores;
using platform::Threading::MemoryCgroupLeft;

// A file to write and its content. The path has no leading slash: std::filesystem's / lets an
// absolute right side replace the left one, so "/proc/self/cgroup" would name the real file
// instead of one in the tree.
struct File {
    std::string path;
    std::string text;
};

// In a mountinfo line the fourth field is the part of the hierarchy that is mounted and the fifth
// is where. With "/" mounted, cgroup /box is found at /sys/fs/cgroup/box.
const std::string kV2Mount = "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// In v1 each set of controllers has a hierarchy and a mount of its own, told apart by the
// controllers among the last options. The folder "cpu,cpuacct" has the comma in its name.
const std::string kV1Mounts
    = "31 25 0:27 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
      "32 25 0:28 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
// A container that sees its own cgroup as the hierarchy's root.
const std::string kContainerMount
    = "40 30 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n";

// Writes the files under a fresh folder, which stands for the file system's root.
class Tree {
public:
    // An empty list leaves an empty folder, with neither proc nor sys in it: the cases with no
    // cgroups to see.
    explicit Tree(const std::vector<File>& files)
    {
        for (const File& file : files) {
            const std::filesystem::path path = folder.Path() / file.path;
            // An ofstream makes no folders, so the open below would fail without this.
            std::filesystem::create_directories(path.parent_path());
            // The unnamed stream closes at the end of the statement, so the text is on file before
            // a reader opens it.
            std::ofstream(path) << file.text;
        }
    }
    std::string Root() const { return folder.Path().string(); }

private:
    testing_support::WorkingDirectory folder;
};

// Quota divided by period gives the CPUs, and the least along the path to the root counts: with
// "max" on /a/b, 1 on /a and 5 at the root, the answer is 1. A fraction goes up: 150000 / 100000
// gives 2, and 20000 / 100000 gives 1, not 0.
TEST(CgroupLimits, TheStrictestCpuQuotaRoundedUp)
{
    struct Case {
        const char* what;
        std::vector<File> files;
        // Empty where no quota holds, which is not the same as any number of cores.
        std::optional<unsigned> cores;
    };
    // In the container case the mount's root and the process's cgroup are both /docker/abc, so
    // that prefix drops out and cpu.max lies directly in sys/fs/cgroup. In the first v1 case the
    // memory line comes before the cpu one, so the line has to be picked by its controller.
    const Case cases[] = {
        { "v2, the process's own cgroup",
            { { "proc/self/mountinfo", kV2Mount }, { "proc/self/cgroup", "0::/box\n" },
                { "sys/fs/cgroup/box/cpu.max", "150000 100000\n" } },
            2 },
        { "v2, an ancestor stricter than the process's cgroup",
            { { "proc/self/mountinfo", kV2Mount }, { "proc/self/cgroup", "0::/a/b\n" },
                { "sys/fs/cgroup/a/b/cpu.max", "max 100000\n" },
                { "sys/fs/cgroup/a/cpu.max", "100000 100000\n" },
                { "sys/fs/cgroup/cpu.max", "500000 100000\n" } },
            1 },
        { "v2, less than one CPU",
            { { "proc/self/mountinfo", kV2Mount }, { "proc/self/cgroup", "0::/\n" },
                { "sys/fs/cgroup/cpu.max", "20000 100000\n" } },
            1 },
        { "v2, no quota",
            { { "proc/self/mountinfo", kV2Mount }, { "proc/self/cgroup", "0::/box\n" },
                { "sys/fs/cgroup/box/cpu.max", "max 100000\n" } },
            std::nullopt },
        { "v2 in a container, its cgroup the mount's root",
            { { "proc/self/mountinfo", kContainerMount },
                { "proc/self/cgroup", "0::/docker/abc\n" },
                { "sys/fs/cgroup/cpu.max", "200000 100000\n" } },
            2 },
        { "v1, cpu beside cpuacct",
            { { "proc/self/mountinfo", kV1Mounts },
                { "proc/self/cgroup", "4:memory:/job\n3:cpu,cpuacct:/job\n" },
                { "sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n" },
                { "sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n" } },
            3 },
        { "v1, no quota (-1)",
            { { "proc/self/mountinfo", kV1Mounts },
                { "proc/self/cgroup", "3:cpu,cpuacct:/job\n" },
                { "sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n" },
                { "sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n" } },
            std::nullopt },
        { "no cgroups to see", {}, std::nullopt },
    };
    for (const Case& c : cases) {
        // A new tree for each case, so no file of an earlier one can supply a limit.
        const Tree tree(c.files);
        EXPECT_EQ(CpuQuotaCores(tree.Root()), c.cores) << c.what;
    }
}

// What is left at a level is its limit less its use, and the smallest counts: 8388608 - 6291456
// leaves 2 MiB, and on the ancestor /a 10485760 - 9437184 leaves 1 MiB while /a/b has no limit.
TEST(CgroupLimits, TheLeastMemoryLeftByTheCgroupAndItsAncestors)
{
    constexpr std::size_t kMiB = 1 << 20;
    struct Case {
        const char* what;
        std::vector<File> files;
        // Empty means no limit, while 0 means a limit with nothing left under it.
        std::optional<std::size_t> left;
    };
    // Without a limit v1 still shows a number, 2^63 - 4096, which has to be read as none. With 25
    // MiB used of 20 the answer is 0, where a plain unsigned subtraction would wrap round to a
    // huge amount.
    const Case cases[] = {
        { "v2, the process's own cgroup",
            { { "proc/self/mountinfo", kV2Mount }, { "proc/self/cgroup", "0::/box\n" },
                { "sys/fs/cgroup/box/memory.max", "8388608\n" },
                { "sys/fs/cgroup/box/memory.current", "6291456\n" } },
            2 * kMiB },
        { "v2, an ancestor's limit",
            { { "proc/self/mountinfo", kV2Mount }, { "proc/self/cgroup", "0::/a/b\n" },
                { "sys/fs/cgroup/a/b/memory.max", "max\n" },
                { "sys/fs/cgroup/a/b/memory.current", "1048576\n" },
                { "sys/fs/cgroup/a/memory.max", "10485760\n" },
                { "sys/fs/cgroup/a/memory.current", "9437184\n" } },
            1 * kMiB },
        { "v1, no limit",
            { { "proc/self/mountinfo", kV1Mounts }, { "proc/self/cgroup", "4:memory:/job\n" },
                { "sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n" },
                { "sys/fs/cgroup/memory/job/memory.usage_in_bytes", "4096\n" } },
            std::nullopt },
        { "v1, more used than the limit",
            { { "proc/self/mountinfo", kV1Mounts }, { "proc/self/cgroup", "4:memory:/job\n" },
                { "sys/fs/cgroup/memory/job/memory.limit_in_bytes", "20971520\n" },
                { "sys/fs/cgroup/memory/job/memory.usage_in_bytes", "26214400\n" } },
            0 },
        { "no cgroups to see", {}, std::nullopt },
    };
    for (const Case& c : cases) {
        const Tree tree(c.files);
        EXPECT_EQ(MemoryCgroupLeft(tree.Root()), c.left) << c.what;
    }
}

} // namespace
