// Point files for the benchmarks, from a fixed seed so that every run draws the same picture.
//   segdraw_generate in-area SEGMENTS OUT    end points inside the 656 x 416 area
//   segdraw_generate spread SEGMENTS OUT     coordinates spread over -10000 to 10000
//   segdraw_generate far SEGMENTS OUT        one segment in 20,000 in the area, the others with
//                                            coordinates from -3,000,000 to 3,000,000
//   segdraw_generate sweep SEGMENTS OUT      horizontal lines 100 pixels long, filling the area
//                                            row by row from the top, many lines a row
//   segdraw_generate spaces BYTES OUT        a count of 5, then nothing but spaces
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const long long amount = std::atoll(argv[2]);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0;
    auto flush = [&] {
        std::fwrite(buffer.data(), 1, used, out);
        used = 0;
    };
    auto put = [&](long long value, char after) {
        if (used + 24 > buffer.size()) flush();
        used = std::size_t(
            std::to_chars(buffer.data() + used, buffer.data() + buffer.size(), value).ptr
            - buffer.data());
        buffer[used++] = after;
    };

    if (std::strcmp(argv[1], "spaces") == 0) {
        put(5, '\n');
        flush();
        std::fill(buffer.begin(), buffer.end(), ' ');
        for (long long left = amount; left > 0; left -= (long long)buffer.size())
            std::fwrite(buffer.data(), 1,
                std::size_t(std::min<long long>(left, (long long)buffer.size())), out);
        return std::fclose(out) == 0 ? 0 : 1;
    }
    const bool spread = std::strcmp(argv[1], "spread") == 0;
    const bool far = std::strcmp(argv[1], "far") == 0;
    if (std::strcmp(argv[1], "sweep") == 0) {
        put(amount, '\n');
        for (long long i = 0; i < amount; ++i) {
            const long long x = i * 7 % 557, y = i * 416 / amount;
            put(x, ' ');
            put(y, ' ');
            put(x + 99, ' ');
            put(y, '\n');
        }
        flush();
        return std::fclose(out) == 0 ? 0 : 1;
    }
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(spread ? -10000 : 0, spread ? 10000 : 655);
    std::uniform_int_distribution<int> y(spread ? -10000 : 0, spread ? 10000 : 415);
    std::uniform_int_distribution<int> wide(-3000000, 3000000);
    put(amount, '\n');
    for (long long i = 0; i < amount; ++i) {
        if (far && i % 20000 != 0) { // one segment in 20,000 inside the area
            for (int k = 0; k < 4; ++k)
                put(wide(random), k < 3 ? ' ' : '\n');
            continue;
        }
        put(x(random), ' ');
        put(y(random), ' ');
        put(x(random), ' ');
        put(y(random), '\n');
    }
    flush();
    return std::fclose(out) == 0 ? 0 : 1;
}
