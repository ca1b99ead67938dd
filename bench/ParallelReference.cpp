// The floor on every core: Reference.cpp's work spread over all cores, a plain program as
// anyone would write it for the same picture, sharing no code with segdraw. Maps the file, cuts
// it into one slice a core it may run on at whitespace, counts each slice's tokens (in
// parallel) to know which record each token belongs to, then parses each slice with from_chars
// and draws its whole records with the textbook line walk (PlainLine.h) into a byte mask of its
// own (in parallel). The few records cut by a slice's edge are drawn afterwards, then the masks
// are merged and a PPM written. No Qt, no second pass, no text-mode rules.
//   segdraw_parallel_reference BODY.txt OUTPUT.ppm
#include "bench/FloorFiles.h"
#include "bench/PlainLine.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

namespace {

constexpr int kWidth = 656, kHeight = 416;

struct Slice {
    const char* begin;
    const char* end;
    std::int64_t firstToken = 0; // index in the file of the slice's first token
    // The records cut by the slice's edges: the values before its first record begins, and
    // those of the record it leaves unfinished.
    std::vector<std::int32_t> head, tail;
    bool beginsARecord = false;
    std::vector<std::uint8_t> mask;
};

std::int64_t CountTokens(const char* p, const char* end)
{
    std::int64_t count = 0;
    bool inToken = false;
    for (; p < end; ++p) {
        const bool space = IsSpace(*p);
        count += !space && !inToken;
        inToken = !space;
    }
    return count;
}

void DrawMask(std::vector<std::uint8_t>& mask, int x1, int y1, int x2, int y2)
{
    bench::DrawPlainLine<std::uint8_t>(mask.data(), kWidth, kHeight, kWidth, 1, x1, y1, x2, y2);
}

// As many threads as the cores the process may run on (nproc's count), one at least.
unsigned Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return unsigned(std::max(1, CPU_COUNT(&set)));
}

// Parses the slice's tokens; token t (from 1) is field (t - 1) % 4 of record (t - 1) / 4.
void DrawSlice(Slice& slice, std::int64_t lastToken)
{
    slice.mask.assign(std::size_t(kWidth) * kHeight, 0);
    std::int32_t record[4];
    int filled = 0;
    std::int64_t token = slice.firstToken;
    for (const char* p = slice.begin; p < slice.end && token <= lastToken;) {
        while (p < slice.end && IsSpace(*p))
            ++p;
        if (p == slice.end) break;
        if (*p == '+') ++p;
        std::int32_t value = 0;
        p = std::from_chars(p, slice.end, value).ptr;
        if (token > 0) {
            const int field = int((token - 1) % 4);
            if (field == 0) slice.beginsARecord = true;
            if (!slice.beginsARecord) {
                slice.head.push_back(value);
            } else {
                record[field] = value;
                filled = field + 1;
                if (filled == 4) {
                    DrawMask(slice.mask, record[0], record[1], record[2], record[3]);
                    filled = 0;
                }
            }
        }
        ++token;
    }
    slice.tail.assign(record, record + filled);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const std::optional<std::string_view> file = MapWholeFile(argv[1]);
    if (!file) return 1;
    const char* const data = file->data();
    const std::size_t size = file->size();
    const char* const end = data + size;

    std::int32_t count = 0;
    const char* p = data;
    while (p < end && IsSpace(*p))
        ++p;
    std::from_chars(p, end, count);
    const std::int64_t lastToken = 4 * std::int64_t(count);

    const unsigned cores = Cores();
    std::vector<Slice> slices(cores);
    const char* cut = data;
    for (unsigned i = 0; i < cores; ++i) {
        const char* next = i + 1 == cores ? end : data + size * (i + 1) / cores;
        while (next < end && !IsSpace(*next))
            ++next;
        slices[i].begin = cut;
        slices[i].end = std::max(cut, next);
        cut = slices[i].end;
    }
    auto inParallel = [&](auto work) {
        std::vector<std::thread> threads;
        for (Slice& slice : slices)
            threads.emplace_back([&work, &slice] { work(slice); });
        for (std::thread& thread : threads)
            thread.join();
    };
    inParallel([&](Slice& slice) { slice.firstToken = CountTokens(slice.begin, slice.end); });
    for (std::int64_t total = 0; Slice & slice : slices)
        total += std::exchange(slice.firstToken, total);
    inParallel([&](Slice& slice) { DrawSlice(slice, lastToken); });

    // The records cut by the slices' edges, joined in file order.
    std::vector<std::uint8_t>& merged = slices[0].mask;
    std::vector<std::int32_t> pieces;
    for (const Slice& slice : slices) {
        pieces.insert(pieces.end(), slice.head.begin(), slice.head.end());
        if (!slice.beginsARecord) continue;
        if (pieces.size() == 4) DrawMask(merged, pieces[0], pieces[1], pieces[2], pieces[3]);
        pieces = slice.tail;
    }
    if (pieces.size() == 4) DrawMask(merged, pieces[0], pieces[1], pieces[2], pieces[3]);
    for (std::size_t s = 1; s < slices.size(); ++s)
        for (std::size_t i = 0; i < merged.size(); ++i)
            merged[i] |= slices[s].mask[i];

    return WriteRedPpm(argv[2], kWidth, kHeight, [&](std::size_t i) { return merged[i] != 0; }) ? 0
                                                                                                : 1;
}
