#include "app/WarmUps.h"

#include "drawing/DrawPointFile.h"
#include "platform/forms/Readying.h"
#include "platform/threading/WorkerPool.h"

using platform::Startup::WarmUp;
namespace Threading = platform::Threading;
namespace Forms = platform::Forms;

std::span<const WarmUp> ProgramWarmUps()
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
