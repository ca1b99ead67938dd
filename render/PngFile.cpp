#include "render/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace render {

namespace {

// Where libpng's bytes go: gathered into writes of a useful size, and the reason of the first
// write that failed, kept as errno was at that write, before libpng's own unwinding could
// change it.
struct Sink {
    explicit Sink(int into)
        : descriptor(into)
    {
    }

    int descriptor;
    int error = 0;
    std::size_t held = 0;
    unsigned char bytes[64 * 1024];

    bool Drain() noexcept
    {
        std::size_t done = 0;
        while (done < held) {
            const ssize_t written = ::write(descriptor, bytes + done, held - done);
            if (written < 0) {
                if (errno == EINTR) continue;
                error = errno;
                return false;
            }
            done += std::size_t(written);
        }
        held = 0;
        return true;
    }
};

// libpng's errors: the message kept, for the one line the command says, and a jump back out.
char encodingError[256];

extern "C" [[noreturn]] void EncodingFailed(png_structp png, png_const_charp message)
{
    std::snprintf(encodingError, sizeof encodingError, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void EncodingWarned(png_structp, png_const_charp) { }

// libpng's and zlib's memory, through a door that notes when there was none: libpng names that
// in words of its own, which differ from call to call, and the command says "out of memory".
bool ranOut = false;

extern "C" png_voidp Allocated(png_structp, png_alloc_size_t size)
{
    png_voidp memory = std::malloc(size);
    if (!memory) ranOut = true;
    return memory;
}

extern "C" void Freed(png_structp, png_voidp memory)
{
    std::free(memory);
}

extern "C" void Written(png_structp png, png_bytep data, png_size_t length)
{
    Sink& sink = *static_cast<Sink*>(png_get_io_ptr(png));
    while (length > 0) {
        const std::size_t room = sizeof sink.bytes - sink.held;
        const std::size_t taken = length < room ? length : room;
        std::memcpy(sink.bytes + sink.held, data, taken);
        sink.held += taken;
        data += taken;
        length -= taken;
        if (sink.held == sizeof sink.bytes && !sink.Drain()) png_error(png, "write failed");
    }
}

extern "C" void Flushed(png_structp) { }

// The rows as a PNG, with no filter and zlib's fastest level: a picture of lines on one
// background is mostly runs of one colour, which compress well that way, ten times as fast as
// with the usual settings. Null when encoded, else why not. Only plain values live here,
// across libpng's jumps.
const char* Encode(Sink& sink, int width, int height, const std::uint8_t* rgb)
{
    png_structp png = png_create_write_struct_2(
        PNG_LIBPNG_VER_STRING, nullptr, EncodingFailed, EncodingWarned, nullptr, Allocated, Freed);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return encodingError;
    }
    png_set_write_fn(png, &sink, Written, Flushed);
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

std::string WritePng(int descriptor, int width, int height, std::span<const std::uint8_t> rgb)
{
    // 64 KiB: a thread's stack has room, and the heap may be what is short.
    Sink sink(descriptor);
    ranOut = false;
    const char* const failed = Encode(sink, width, height, rgb.data());
    if (sink.error != 0) return std::strerror(sink.error);
    if (failed) return ranOut ? "out of memory" : failed;
    if (!sink.Drain()) return std::strerror(sink.error);
    return {};
}

} // namespace render
