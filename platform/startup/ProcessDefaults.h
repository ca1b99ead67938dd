#pragma once
// What a process of the program sets for itself first (segdraw before Qt starts, and
// segdraw-render), so that nothing around it ends it:
// - A write to a stream whose reader has gone (standard error into a closed pipe) fails, and
//   its line is lost, rather than a signal ending the program.
// - The allocator keeps one heap for all threads. Its default, a heap for each thread that
//   allocates or frees, reserves 64 MiB of address space for each, which a process under a
//   limit on its address space needs for its window; the workers allocate next to nothing.
// - An allocation that fails with nothing to catch it ends the program with one line on
//   standard error, "<program>: out of memory", and exit code 1, never an abort and a core file.
// Nothing else.

namespace platform::Startup {

// `program`: the name its lines begin with, which lives as long as the process.
void SetProcessDefaults(const char* program);

} // namespace platform::Startup
