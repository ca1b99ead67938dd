/*
 * Turns the command line into an Options value or a one-line error. ParseOptions walks the
 * arguments once, left to right, and returns at the first it cannot take, so a bad option after
 * --help is still an error. A repeated -o or --scale overrides the earlier one, while a second
 * input is refused. The default output name waits until the walk is over, when the input is known.
 */
#include "render/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace render {

namespace {

constexpr double kLeastScale = 1, kMostScale = 4;

// The input's file name, without its folders, with .png in place of its extension; body.png for
// standard input.
std::string DefaultOutput(const std::string& input)
{
    if (input == "-") return "body.png";
    // With no slash, npos + 1 wraps to 0 and the whole input is kept.
    std::string name = input.substr(input.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place is no extension: ".txt" gives ".txt.png", while "a/b.tar.gz" gives
    // "b.tar.png".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty() || name == "." || name == "..") name = "body";
    return name + ".png";
}

bool ParseScale(std::string_view text, double& scale)
{
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // strtod accepts "inf" and "nan"; a NaN would pass both range comparisons below, as each is
    // false for it. errno catches overflow such as 1e999.
    if (copy.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    if (value < kLeastScale || value > kMostScale) return false;
    scale = value;
    return true;
}

} // namespace

Parsed ParseOptions(int argc, const char* const* argv)
{
    Options options;
    bool inputGiven = false, outputGiven = false, onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // An option's value, joined by '=' or as the next argument.
        auto value = [&](std::string_view name, std::string_view& into) {
            if (argument.size() > name.size() && argument.substr(0, name.size()) == name
                && argument[name.size()] == '=') {
                into = argument.substr(name.size() + 1);
                return true;
            }
            if (argument != name || i + 1 >= argc) return false;
            // Moving i on keeps the loop from reading the value as an argument; it is taken even
            // if it starts with a dash.
            into = argv[++i];
            return true;
        };
        auto named = [&](std::string_view name) {
            return argument == name
                || (argument.size() > name.size() && argument.starts_with(name)
                    && argument[name.size()] == '=');
        };
        std::string_view given;
        // The empty test must precede argument[0].
        if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
            if (inputGiven) return { {}, "one input at most: " + std::string(argument) };
            options.input = argument;
            inputGiven = true;
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "-o" || named("--output")) {
            if (!value(argument == "-o" ? "-o" : "--output", given) || given.empty())
                return { {}, "-o takes the file to write" };
            options.output = given;
            outputGiven = true;
        } else if (argument.starts_with("-o")) {
            // The bare "-o" was taken above, so at least one character follows here.
            options.output = argument.substr(2);
            outputGiven = true;
        } else if (named("--scale")) {
            if (!value("--scale", given) || !ParseScale(given, options.scale))
                return { {}, "--scale takes a number from 1 to 4" };
        } else {
            return { {}, "unknown option " + std::string(argument) };
        }
    }
    if (!outputGiven) options.output = DefaultOutput(options.input);
    return { options, {} };
}

} // namespace render
