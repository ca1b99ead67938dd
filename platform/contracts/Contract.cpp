/*
 * Reports a broken contract on standard error and aborts, so control never returns to the failed
 * check.
 */
#include "platform/contracts/Contract.h"

#include <cstdio>
#include <cstdlib>

namespace platform::Contracts {

void Broken(const char* rule, const char* file, int line) noexcept
{
    std::fprintf(stderr, "segdraw: contract broken: %s (%s:%d)\n", rule, file, line);
    std::abort();
}

} // namespace platform::Contracts
