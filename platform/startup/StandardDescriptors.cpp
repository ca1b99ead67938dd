#include "platform/startup/StandardDescriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform::Startup {

void OpenClosedStandardDescriptors() noexcept
{
    int null = -1;
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        if (null < 0) {
            // Inherited, as a standard descriptor is: no close-on-exec. It takes the lowest free
            // number, this one.
            null = ::open("/dev/null", O_RDWR | O_NOCTTY);
            if (null < 0) return; // no /dev/null here: nothing to open them on
            if (null == descriptor) continue;
        }
        ::dup2(null, descriptor);
    }
    if (null > STDERR_FILENO) ::close(null);
}

} // namespace platform::Startup
