#pragma once
// What the two floor programs share: the point file mapped whole, which bytes separate its
// numbers, and the picture written as a PPM of red on black.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The six whitespace bytes of C.
inline bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The whole file, read ahead into memory; nothing if it cannot be opened. Left mapped until the
// process ends.
inline std::optional<std::string_view> MapWholeFile(const char* path)
{
    const int descriptor = open(path, O_RDONLY);
    struct stat status { };
    if (descriptor < 0 || fstat(descriptor, &status) != 0) return std::nullopt;
    const auto size = std::size_t(status.st_size);
    if (size == 0) return std::string_view();
    const void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    if (data == MAP_FAILED) return std::nullopt;
    return std::string_view(static_cast<const char*>(data), size);
}

// Writes a width x height PPM whose pixel i, row after row, is red where red(i) holds.
template <class Red> bool WriteRedPpm(const char* path, int width, int height, Red red)
{
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[3 * std::size_t(x)]
                = red(std::size_t(y) * std::size_t(width) + std::size_t(x)) ? 255 : 0;
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}
