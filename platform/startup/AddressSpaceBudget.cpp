#include "platform/startup/AddressSpaceBudget.h"

#include "platform/drawing/LineBatcher.h"
#include "platform/threading/AddressSpaceLeft.h"
#include "platform/threading/CpuQuota.h"
#include "platform/threading/WorkerPool.h"

#include <pthread.h>
#include <sys/resource.h>

namespace platform::Startup {

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Qt's threads wait for events and hand them over: a few pages of stack.
constexpr std::size_t kQtThreadStackBytes = kMiB;

// What the window needs besides what it has: Qt's image of it for the screen, the drawing area's
// image and its copy while it is fitted anew, four bytes a device pixel each (the drawing area's
// are counted at the window's size); and what Qt takes to paint.
constexpr std::size_t kImagesOfTheWindow = 3;
constexpr std::size_t kPaintingBytes = 8 * kMiB;

} // namespace

void NarrowThreadStacksUnderALimit() noexcept
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) return;
    std::size_t stack = 0;
    if (pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > kQtThreadStackBytes
        && pthread_attr_setstacksize(&attributes, kQtThreadStackBytes) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

// What a press on every core takes beyond one core's: the reader's blocks and values, the line
// batcher's masks and batches (for a drawing area counted at the window's size), the workers'
// stacks.
bool RoomForEveryCore(std::optional<std::size_t> left, unsigned workers, std::size_t windowPixels,
    std::size_t readerBytes)
{
    if (!left) return true;
    const std::size_t everyCore = readerBytes
        + Drawing::LineBatcher::BytesOnEveryCore(workers, windowPixels)
        + workers * Threading::WorkerPool::kWorkerStackBytes;
    const std::size_t window = kImagesOfTheWindow * 4 * windowPixels + kPaintingBytes;
    return *left >= everyCore + window;
}

void BudgetWorkers(std::size_t windowPixels, std::size_t (*readerBytes)(unsigned workers))
{
    const std::optional<std::size_t> left = Threading::MemoryLeft();
    if (!left) return;
    const unsigned everyCore = Threading::CoresToUse() - 1;
    const bool room
        = RoomForEveryCore(left, everyCore, windowPixels, readerBytes ? readerBytes(everyCore) : 0);
    Threading::WorkerPool::Shared().FollowTheCores(room ? everyCore : 0);
}

} // namespace platform::Startup
