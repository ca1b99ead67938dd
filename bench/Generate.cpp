// Writes a point file of one of the kinds of PointFiles.h, for bench/compare.
//   segdraw_generate KIND AMOUNT OUT
#include "bench/PointFiles.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const auto kind = bench::PointFileKindNamed(argv[1]);
    if (!kind) return 2;
    return bench::WritePointFile(argv[3], *kind, std::atoll(argv[2])) ? 0 : 1;
}
