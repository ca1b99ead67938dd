#pragma once
// The program's entry. The start-up brings Qt up and then calls it; its result is the process's
// exit code.

namespace platform::Startup {
using HINSTANCE = void*; // an instance handle; the program has none to give
using LPSTR = char*; // a string of 8-bit characters
} // namespace platform::Startup

int WinMain(platform::Startup::HINSTANCE hInstance, platform::Startup::HINSTANCE hPrevInstance,
    platform::Startup::LPSTR lpCmdLine, int nCmdShow);
