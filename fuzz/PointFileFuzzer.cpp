// The point-file reader against the byte-at-a-time model of its rules. The input's first two
// bytes pick the reader's block size (1 to 64 bytes) and slice size (1 to 16 bytes), so that
// tokens fall across blocks' ends and slices' edges everywhere, or, with bit 6 of the second,
// blocks of 64 to 4096 bytes and slices of 16 to 256, so that the vector loop's windows of 64
// bytes fill; the top bits of the first how many whole records the reader is asked for before
// each read one at a time (none, or up to 3, 6 or 9); bit 4 of the second the loop that
// decodes the slices, the plain one or the fastest, and bit 5 whether two workers decode them
// or the stream alone, as on one core. The rest is the file.
#include "drawing/DecodePath.h"
#include "drawing/PointFileStream.h"
#include "platform/threading/WorkerPool.h"
#include "models/PointFileModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
    if (size < 2) return 0;
    const bool large = data[1] & 64;
    const drawing::PointFileStream::Sizes sizes { (large ? 64u : 1u) * (1 + data[0] % 64u),
        (large ? 16u : 1u) * (1 + data[1] % 16u) };
    const std::size_t recordsAtATime = 3u * (data[0] / 64u);
    drawing::UseDecodePath(
        data[1] & 16 ? drawing::DecodePath::Plain : drawing::DecodePath::Fastest);
    static platform::Threading::WorkerPool twoWorkers(2);
    static platform::Threading::WorkerPool noWorkers(0);
    platform::Threading::WorkerPool& workers = data[1] & 32 ? noWorkers : twoWorkers;
    const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

    static int descriptor = -1;
    const std::string& path = FilePath(descriptor);
    if (ftruncate(descriptor, 0) != 0
        || pwrite(descriptor, file.data(), file.size(), 0) != ssize_t(file.size()))
        std::abort();

    drawing::PointFileStream reader(path.c_str(), sizes, workers);
    models::PointFileModel model(file);
    // Every read until both have failed, and one more.
    for (std::size_t read = 0; read <= file.size() + 1; ++read) {
        if (recordsAtATime > 0) {
            for (std::int32_t taken : reader.TakeRecords(1 + read % recordsAtATime)) {
                if (std::optional(taken) != model.Read()) Disagree("a record's value", read);
                ++read;
            }
        }
        std::int32_t value = 12345;
        reader >> value;
        const std::optional<std::int32_t> expected = model.Read();
        if (reader.Failed() != model.Failed()) Disagree("failure", read);
        if (value != expected.value_or(12345)) Disagree("the value", read);
        if (reader.Failed()) break;
    }
    return 0;
}
