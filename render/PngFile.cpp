#include "render/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// The temporary file of the moment, for a signal to remove: a path in a buffer of its own, as an
// async-signal-safe unlink needs it.
char temporary[4096];
volatile std::sig_atomic_t temporaryExists = 0;

extern "C" void RemoveTemporaryAndEnd(int signal)
{
    if (temporaryExists) ::unlink(temporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// While it lives, an interrupting signal removes the temporary file before it ends the program.
class RemovedOnSignals {
public:
    RemovedOnSignals()
    {
        for (int i = 0; i < kSignals; ++i) {
            struct sigaction action { };
            action.sa_handler = RemoveTemporaryAndEnd;
            sigemptyset(&action.sa_mask);
            sigaction(kHandled[i], &action, &previous[i]);
        }
    }
    ~RemovedOnSignals()
    {
        for (int i = 0; i < kSignals; ++i)
            sigaction(kHandled[i], &previous[i], nullptr);
    }
    RemovedOnSignals(const RemovedOnSignals&) = delete;
    RemovedOnSignals& operator=(const RemovedOnSignals&) = delete;

private:
    static constexpr int kSignals = 4;
    static constexpr int kHandled[kSignals] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
    struct sigaction previous[kSignals];
};

std::string Reason(int error)
{
    return std::strerror(error);
}

// The folder of `path` and a name there that no one sees as the picture: ".NAME.XXXXXX".
std::string TemporaryBeside(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// Files are made as a new file would be: 0666 less the umask, not mkstemp's 0600.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string WritePngFile(
    const std::string& path, int width, int height, std::span<const std::uint8_t> rgb)
{
    std::string pattern = TemporaryBeside(path);
    if (pattern.size() >= sizeof temporary) return Reason(ENAMETOOLONG);
    const RemovedOnSignals removed;
    std::memcpy(temporary, pattern.c_str(), pattern.size() + 1);
    const int descriptor = ::mkostemp(temporary, O_CLOEXEC);
    if (descriptor < 0) return Reason(errno);
    temporaryExists = 1;
    auto fail = [&](std::string reason) {
        ::unlink(temporary);
        temporaryExists = 0;
        return reason;
    };
    std::FILE* const file = ::fdopen(descriptor, "wb");
    if (!file) {
        const int error = errno;
        ::close(descriptor);
        return fail(Reason(error));
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Fast compression and no filters: a mostly empty picture compresses well all the same,
    // and the default's search for the best filter took a dozen milliseconds at 656 x 416, most
    // of a small render.
    image.flags = PNG_IMAGE_FLAG_FAST;
    std::string reason;
    if (!png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr))
        reason = std::ferror(file) ? Reason(errno) : image.message;
    png_image_free(&image);
    if (reason.empty() && std::fflush(file) != 0) reason = Reason(errno);
    if (reason.empty() && ::fchmod(descriptor, NewFileMode()) != 0) reason = Reason(errno);
    if (std::fclose(file) != 0 && reason.empty()) reason = Reason(errno);
    if (!reason.empty()) return fail(reason);
    if (std::rename(temporary, path.c_str()) != 0) return fail(Reason(errno));
    temporaryExists = 0;
    return {};
}

} // namespace render
