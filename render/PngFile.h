#pragma once
// A picture written as a PNG file whole or not at all: into a temporary file beside it, which is
// renamed over it once complete. A render that fails, or is ended by a signal, leaves no half
// picture, and a file already there stays as it was. Nothing else.

#include <cstdint>
#include <span>
#include <string>

namespace render {

// Rows of 8-bit red, green and blue, `width` pixels each. Empty on success, else why it failed.
std::string WritePngFile(
    const std::string& path, int width, int height, std::span<const std::uint8_t> rgb);

} // namespace render
