#pragma once
// Standard input, output and error always open: a program started with one of them closed (a
// launcher or a script that closes standard error, say) would otherwise give its number to the
// first file, socket or connection it opens, the X server's among them, and every line meant
// for standard error, Qt's warnings and the program's own, would go into it. Each closed one is
// opened on /dev/null, where what is written goes nowhere and a read finds nothing. Called
// first, before anything opens a file. Nothing else.

namespace platform::Startup {

void OpenClosedStandardDescriptors() noexcept;

} // namespace platform::Startup
