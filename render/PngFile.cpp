#include "render/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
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

// libpng's errors: the message kept, for the one line the command says, and a jump back out.
char encodingError[256];

extern "C" [[noreturn]] void EncodingFailed(png_structp png, png_const_charp message)
{
    std::snprintf(encodingError, sizeof encodingError, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void EncodingWarned(png_structp, png_const_charp) { }

// The rows as a PNG into the file, with no filter and zlib's fastest level: a picture of lines
// on one background is mostly runs of one colour, which compress well that way, ten times as
// fast as with the usual settings. Null when written, else why not. Only plain values live
// here, across libpng's jumps.
const char* Encode(std::FILE* file, int width, int height, const std::uint8_t* rgb)
{
    png_structp png
        = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, EncodingFailed, EncodingWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return encodingError;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + std::size_t(y) * std::size_t(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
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
    // However this ends, an error or an exception, the temporary file goes unless it took the
    // picture's place.
    struct RemovedUnlessRenamed {
        bool renamed = false;
        ~RemovedUnlessRenamed()
        {
            if (!renamed) ::unlink(temporary);
            temporaryExists = 0;
        }
    } removedUnlessRenamed;
    std::FILE* const file = ::fdopen(descriptor, "wb");
    if (!file) {
        const int error = errno;
        ::close(descriptor);
        return Reason(error);
    }
    std::string reason;
    if (const char* failed = Encode(file, width, height, rgb.data()))
        reason = std::ferror(file) ? Reason(errno) : failed;
    if (reason.empty() && std::fflush(file) != 0) reason = Reason(errno);
    if (reason.empty() && ::fchmod(descriptor, NewFileMode()) != 0) reason = Reason(errno);
    if (std::fclose(file) != 0 && reason.empty()) reason = Reason(errno);
    if (!reason.empty()) return reason;
    if (std::rename(temporary, path.c_str()) != 0) return Reason(errno);
    removedUnlessRenamed.renamed = true;
    return {};
}

} // namespace render
