#pragma once
// A picture encoded as a PNG into a descriptor open for writing, from where it stands: a file,
// a device, a pipe. Where the descriptor comes from, and whether a failure leaves anything
// behind, is the output's business (render/Output.h). Nothing else.

#include <cstdint>
#include <span>
#include <string>

namespace render {

// Rows of 8-bit red, green and blue, `width` pixels each. Empty when every byte is written,
// else why not: the failed call's own reason, taken where it failed, or libpng's.
std::string WritePng(int descriptor, int width, int height, std::span<const std::uint8_t> rgb);

} // namespace render
