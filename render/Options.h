#pragma once
// What segdraw-render is asked on its command line:
//   segdraw-render [-o OUTPUT.png] [--scale S] [FILE]
// and --help, --version. Nothing else.

#include <optional>
#include <string>

namespace render {

struct Options {
    std::string input = "body.txt"; // "-" for standard input
    std::string output; // the input's name with .png in place of its extension, by default;
                        // "-" for standard output
    double scale = 1;
    bool help = false;
    bool version = false;
};

// The options, or the one line that says what is wrong with them.
struct Parsed {
    std::optional<Options> options;
    std::string error;
};
Parsed ParseOptions(int argc, const char* const* argv);

} // namespace render
