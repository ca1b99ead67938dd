#include "platform/startup/WarmUps.h"

namespace platform::Startup {

namespace {

Readying handedDown;

} // namespace

void HandDown(Readying readying) noexcept
{
    handedDown = readying;
}

const Readying& HandedDown() noexcept
{
    return handedDown;
}

} // namespace platform::Startup
