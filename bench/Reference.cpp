// The floor to measure against on one core: a plain program as anyone would write it for the
// same picture, sharing no code with segdraw. Maps the file, parses it with from_chars, draws the
// N segments with the textbook line walk (PlainLine.h), and writes a PPM. No Qt, no second pass,
// no text-mode rules.
//   segdraw_reference BODY.txt OUTPUT.ppm
#include "bench/FloorFiles.h"
#include "bench/PlainLine.h"

#include <charconv>
#include <cstdint>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const std::optional<std::string_view> file = MapWholeFile(argv[1]);
    if (!file) return 1;
    const char* const data = file->data();
    const char* p = data;
    const char* const end = data + file->size();
    auto next = [&](std::int32_t& value) {
        while (p < end && IsSpace(*p))
            ++p;
        if (p < end && *p == '+') ++p;
        p = std::from_chars(p, end, value).ptr;
    };

    constexpr int width = 656, height = 416;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0xff000000);
    std::int32_t count = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    next(count);
    for (std::int32_t i = 0; i < count && p < end; ++i) {
        next(x1), next(y1), next(x2), next(y2);
        bench::DrawPlainLine<std::uint32_t>(
            pixels.data(), width, height, width, 0xffff0000, x1, y1, x2, y2);
    }

    return WriteRedPpm(
               argv[2], width, height, [&](std::size_t i) { return pixels[i] == 0xffff0000; })
        ? 0
        : 1;
}
