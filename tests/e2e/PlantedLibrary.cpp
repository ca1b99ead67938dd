// A library to plant in the program's working directory under the names of libraries it needs.
// Loaded in a real one's place, it keeps the program from starting: the dynamic loader finds
// none of the symbols the program needs in it, and were it to get as far as running it, it says
// so on standard error and ends the process.
#include <unistd.h>

namespace {

[[gnu::constructor]] void Announce()
{
    constexpr char kLine[] = "planted library loaded\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    ::_exit(97);
}

} // namespace
