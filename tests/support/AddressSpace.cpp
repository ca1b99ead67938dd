#include "tests/support/AddressSpace.h"

#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace testing_support {

void LimitAddressSpace(std::size_t room)
{
    std::ifstream statm("/proc/self/statm"); // its first field: the pages mapped now
    std::size_t pages = 0;
    statm >> pages;
    const rlimit limit { pages * std::size_t(sysconf(_SC_PAGESIZE)) + room, RLIM_INFINITY };
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(2); // nothing of the process runs after it
}

void LiftAddressSpaceLimit()
{
    const rlimit unlimited { RLIM_INFINITY, RLIM_INFINITY };
    setrlimit(RLIMIT_AS, &unlimited);
}

} // namespace testing_support
