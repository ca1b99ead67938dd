#include "platform/startup/AddressSpaceBudget.h"

#include <algorithm>

#include <pthread.h>
#include <sys/resource.h>

namespace platform::Startup {

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Qt's threads wait for events and hand them over: a few pages of stack.
constexpr std::size_t kQtThreadStackBytes = kMiB;

// What a press on every core takes beyond one core's, as the reader and the line batcher size
// it: the reader's three blocks of 2 MiB and the values of two, 4 MiB each, with room to spare;
// two sets of masks, a byte a device pixel for each thread, 24 MiB at most; a worker's stack
// and its share of the batches in flight.
constexpr std::size_t kReaderBytes = 16 * kMiB;
constexpr std::size_t kMostMaskBytes = 24 * kMiB;
constexpr std::size_t kWorkerBytes = 256 << 10;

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

bool RoomForEveryCore(std::optional<std::size_t> left, unsigned workers, std::size_t windowPixels)
{
    if (!left) return true;
    const std::size_t masks
        = std::min(kMostMaskBytes, 2 * (workers + std::size_t(1)) * windowPixels);
    const std::size_t everyCore = kReaderBytes + masks + workers * kWorkerBytes;
    const std::size_t window = kImagesOfTheWindow * 4 * windowPixels + kPaintingBytes;
    return *left >= everyCore + window;
}

} // namespace platform::Startup
