// What the program readies while its window waits for its first click, in the order the
// start-up runs them: what a first press would otherwise meet fresh, and a later one would not.
#include "platform/startup/WarmUps.h"

#include "drawing/DrawPointFile.h"
#include "platform/forms/Readying.h"
#include "platform/threading/WorkerPool.h"

std::span<const platform::Startup::WarmUp> platform::Startup::ProgramWarmUps()
{
    static constexpr WarmUp warmUps[] = {
        // Starting a thread takes a fraction of a millisecond and more, longer than a press of a
        // small file; and the warm-ups after it size what they ready by the workers there are.
        [] { Threading::WorkerPool::Shared().Start(); },
        Forms::ReadyBusyCursor,
        Forms::ReadyDrawingAreas,
        drawing::ReadyForAPress,
    };
    return warmUps;
}
