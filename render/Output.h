#pragma once
// Where the picture goes, and how it gets there:
// - A regular file, or a name where nothing is, is written whole or not at all: into a
//   temporary file beside it, renamed over it once complete, so that a render that fails or is
//   ended by a signal leaves no half picture, and a file already there stays as it was. The
//   new file keeps the permission bits of the one it replaces, and its owner and group where
//   the process may set them. A name that is a symbolic link replaces the file it leads to and
//   leaves the link; a link that leads nowhere is an error.
// - Anything else (a character device such as /dev/null, a named pipe, /dev/stdout) and "-",
//   standard output, are written in place, as a shell's `>` would: such a thing is never
//   renamed over, and what a failed write sent is gone where it went.
// - A folder is an error.
// Signals the caller ignored stay ignored while a temporary file exists. Nothing else.

#include <functional>
#include <string>

namespace render {

// The output's name that means standard output.
inline constexpr const char* kStandardOutput = "-";

// The output is standard output, and that is a terminal: no place for a picture.
bool IsStandardOutputOnTerminal(const std::string& output);

// `write` writes the whole picture into the descriptor it is given, from where it stands, and
// gives why not. Empty on success, else why the output is not written.
std::string WriteOutput(const std::string& output, const std::function<std::string(int)>& write);

} // namespace render
