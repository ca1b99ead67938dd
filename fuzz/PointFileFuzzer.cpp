// The point-file reader against the byte-at-a-time model of its rules. The input's first byte
// picks the reader's chunk size (1 to 64 bytes), so that tokens fall across chunk boundaries
// everywhere; the rest is the file.
#include "drawing/PointFileStream.h"
#include "tests/support/PointFileModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The file lives in memory; each run opens it anew through /proc, like a path on disk.
const std::string& FilePath(int& descriptor)
{
    static std::string path;
    if (path.empty()) {
        descriptor = memfd_create("body.txt", 0);
        if (descriptor < 0) std::abort();
        path = "/proc/self/fd/" + std::to_string(descriptor);
    }
    return path;
}

void Disagree(const char* what, std::size_t read)
{
    std::fprintf(stderr, "reader and model disagree on %s at read %zu\n", what, read);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t chunkSize = 1 + data[0] % 64;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);

    static int descriptor = -1;
    const std::string& path = FilePath(descriptor);
    if (ftruncate(descriptor, 0) != 0
        || pwrite(descriptor, file.data(), file.size(), 0) != ssize_t(file.size()))
        std::abort();

    drawing::PointFileStream reader(path.c_str(), chunkSize);
    testing_support::PointFileModel model(file);
    // Every read until both have failed, and one more.
    for (std::size_t read = 0; read <= file.size() + 1; ++read) {
        std::int32_t value = 12345;
        reader >> value;
        const std::optional<std::int32_t> expected = model.Read();
        if (reader.Failed() != model.Failed()) Disagree("failure", read);
        if (value != expected.value_or(12345)) Disagree("the value", read);
        if (reader.Consumed() != model.Consumed()) Disagree("the bytes consumed", read);
        if (reader.Failed()) break;
    }
    return 0;
}
