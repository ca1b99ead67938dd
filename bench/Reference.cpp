// The floor to measure against: as little as a program can do for the same picture. Maps the
// file, parses it with from_chars, draws the N segments with the same rasteriser, and writes a
// PPM. No Qt, no second pass, no text-mode rules.
//   segdraw_reference BODY.txt OUTPUT.ppm
#include "platform/LineRaster.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const int descriptor = open(argv[1], O_RDONLY);
    struct stat status { };
    if (descriptor < 0 || fstat(descriptor, &status) != 0) return 1;
    const auto size = std::size_t(status.st_size);
    const char* const data = static_cast<const char*>(
        size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0) : nullptr);
    const char* p = data;
    const char* const end = data + size;
    auto next = [&](std::int32_t& value) {
        while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
            ++p;
        if (p < end && *p == '+') ++p;
        p = std::from_chars(p, end, value).ptr;
    };

    constexpr int width = 656, height = 416;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0xff000000);
    const platform::Drawing::PixelBuffer buffer { pixels.data(), width, height, width };
    std::int32_t count = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    next(count);
    for (std::int32_t i = 0; i < count && p < end; ++i) {
        next(x1), next(y1), next(x2), next(y2);
        platform::Drawing::RasterLine(buffer, 0xffff0000, x1, y1, x2, y2);
    }

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[std::size_t(y) * width + x];
            row[3 * std::size_t(x)] = (pixel >> 16) & 0xff;
            row[3 * std::size_t(x) + 1] = (pixel >> 8) & 0xff;
            row[3 * std::size_t(x) + 2] = pixel & 0xff;
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
