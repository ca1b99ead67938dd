#include "platform/startup/ProcessDefaults.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <malloc.h>
#include <unistd.h>

namespace platform::Startup {

namespace {

// Writes on standard error as it is, with nothing to allocate: memory may be what has run out.
void Say(const char* line) noexcept
{
    const std::size_t length = std::strlen(line);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, length);
}

std::terminate_handler previousEnding = nullptr;
const char* programName = "segdraw";

[[noreturn]] void EndUnhandled() noexcept
{
    try {
        if (const std::exception_ptr error = std::current_exception())
            std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        Say(programName);
        Say(": out of memory\n");
        std::_Exit(1);
    } catch (...) {
    }
    // Not a shortage but an error of the program's own, which the usual ending reports.
    if (previousEnding) previousEnding();
    std::abort();
}

} // namespace

void SetProcessDefaults(const char* program)
{
    programName = program;
    std::signal(SIGPIPE, SIG_IGN);
    // One malloc arena for every thread: the workers allocate little, and an arena of a thread's
    // own is a mapping of 64 MiB of address space, made under the process's mapping lock on the
    // thread's first free, while the other threads fault.
    mallopt(M_ARENA_MAX, 1);
    previousEnding = std::set_terminate(EndUnhandled);
}

} // namespace platform::Startup
