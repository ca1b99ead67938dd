/*
 * Generates point files as text: a count on the first line, then four numbers a line, or only
 * spaces after the count. WritePointFile chooses the numbers and passes them to a Writer, which
 * gathers them in memory and writes them out in large blocks. Write errors are not checked along
 * the way; Close reports them at the end, so its result is the one to return.
 */
#include "bench/PointFiles.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace bench {

namespace {

// Numbers into a file through a large buffer: a billion bytes take seconds, not minutes.
class Writer {
public:
    explicit Writer(const char* path)
        : out(std::fopen(path, "wb"))
    {
    }
    ~Writer()
    {
        // Close leaves out null, so a file is never closed twice.
        if (out) std::fclose(out);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Opened() const { return out != nullptr; }

    void Put(long long value, char after)
    {
        // A long long takes at most 20 characters with its sign, and one more follows it, so 24
        // free bytes are enough for to_chars to succeed.
        if (used + 24 > buffer.size()) Flush();
        // The last byte is kept for `after`, so that no number can end at the buffer's end.
        char* const end
            = std::to_chars(buffer.data() + used, buffer.data() + buffer.size() - 1, value).ptr;
        *end = after;
        used = std::size_t(end + 1 - buffer.data());
    }

    void PutSpaces(long long count)
    {
        // The spaces bypass the buffer, so the numbers put before them must go out first to keep
        // the file's order.
        Flush();
        std::vector<char> spaces(buffer.size(), ' ');
        for (long long left = count; left > 0; left -= (long long)spaces.size())
            std::fwrite(spaces.data(), 1,
                std::size_t(std::min<long long>(left, (long long)spaces.size())), out);
    }

    // Whether everything put has been written.
    bool Close()
    {
        Flush();
        // The stream's error flag stays set after a failed write, so one test covers every earlier
        // fwrite. It has to be read before fclose, which also reports a failure to write what the
        // stream still held.
        const bool written = std::ferror(out) == 0;
        return std::fclose(std::exchange(out, nullptr)) == 0 && written;
    }

private:
    void Flush()
    {
        std::fwrite(buffer.data(), 1, used, out);
        used = 0;
    }

    std::FILE* out;
    std::vector<char> buffer = std::vector<char>(1 << 20);
    std::size_t used = 0;
};

} // namespace

std::optional<PointFileKind> PointFileKindNamed(std::string_view name)
{
    if (name == "in-area") return PointFileKind::InArea;
    if (name == "spread") return PointFileKind::Spread;
    if (name == "far") return PointFileKind::Far;
    if (name == "sweep") return PointFileKind::Sweep;
    if (name == "spaces") return PointFileKind::Spaces;
    return std::nullopt;
}

bool WritePointFile(const char* path, PointFileKind kind, long long amount)
{
    Writer out(path);
    if (!out.Opened()) return false;
    if (kind == PointFileKind::Spaces) {
        out.Put(5, '\n');
        out.PutSpaces(amount);
        return out.Close();
    }
    out.Put(amount, '\n');
    if (kind == PointFileKind::Sweep) {
        for (long long i = 0; i < amount; ++i) {
            // x stays within 0 to 556, so x + 99 is at most 655, the last column. y climbs evenly
            // from 0: with 832 segments, two share each row and the last gets 831 * 416 / 832 =
            // 415.
            const long long x = i * 7 % 557, y = i * 416 / amount;
            out.Put(x, ' ');
            out.Put(y, ' ');
            out.Put(x + 99, ' ');
            out.Put(y, '\n');
        }
        return out.Close();
    }
    const bool spread = kind == PointFileKind::Spread;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(spread ? -10000 : 0, spread ? 10000 : 655);
    std::uniform_int_distribution<int> y(spread ? -10000 : 0, spread ? 10000 : 415);
    std::uniform_int_distribution<int> wide(-3000000, 3000000);
    for (long long i = 0; i < amount; ++i) {
        if (kind == PointFileKind::Far && i % 20000 != 0) { // one segment in 20,000 in the area
            for (int k = 0; k < 4; ++k)
                out.Put(wide(random), k < 3 ? ' ' : '\n');
            continue;
        }
        // Separate statements fix the order of the random draws, which arguments of a single call
        // would leave to the compiler.
        out.Put(x(random), ' ');
        out.Put(y(random), ' ');
        out.Put(x(random), ' ');
        out.Put(y(random), '\n');
    }
    return out.Close();
}

} // namespace bench
