#pragma once
// The program's entry. The start-up brings Qt up and then calls it; its result is the process's
// exit code.

namespace platform {
using HINSTANCE = void*; // an instance handle; the program has none to give
using LPSTR = char*; // a string of 8-bit characters
} // namespace platform

int WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
    platform::LPSTR lpCmdLine, int nCmdShow);
