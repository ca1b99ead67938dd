#include "platform/threading/MemoryCgroup.h"

#include "platform/threading/Cgroups.h"

#include <cstdint>
#include <new>

namespace platform::Threading {

namespace {

// v1 says "no limit" as the largest count of pages that fits a signed 64-bit number of bytes.
constexpr std::uint64_t kNoV1Limit = std::uint64_t(1) << 62;

std::optional<std::uint64_t> Left(const std::string& directory, const char* limitFile,
    const char* usageFile)
{
    const std::optional<std::uint64_t> limit = ReadCgroupNumber(directory + limitFile);
    if (!limit || *limit >= kNoV1Limit) return std::nullopt;
    const std::uint64_t used = ReadCgroupNumber(directory + usageFile).value_or(0);
    return used < *limit ? *limit - used : 0;
}

} // namespace

std::optional<std::size_t> MemoryCgroupLeft(std::string_view root) noexcept
{
    try {
        std::optional<std::uint64_t> least;
        for (const std::string& directory : CgroupDirectories(root, "memory")) {
            std::optional<std::uint64_t> left = Left(directory, "/memory.max", "/memory.current");
            if (!left) left = Left(directory, "/memory.limit_in_bytes", "/memory.usage_in_bytes");
            if (left && (!least || *left < *least)) least = left;
        }
        return least;
    } catch (const std::bad_alloc&) {
        return std::size_t(0); // memory is short already
    }
}

} // namespace platform::Threading
