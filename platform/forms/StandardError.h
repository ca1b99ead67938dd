#pragma once
// The window program's lines on standard error: "<program>: <text>", the program named as the
// application is. A line that cannot be written (standard error gone) is lost quietly.

#include <initializer_list>
#include <string_view>

namespace platform::Forms {

// Writes one line of these parts, one after the other, after the program's name.
void SayOnStandardError(std::initializer_list<std::string_view> parts) noexcept;

} // namespace platform::Forms
