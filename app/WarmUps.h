#pragma once
// What the program readies while its window waits for its first click, in the order the
// start-up runs them (platform/startup/WarmUps.h): what a first press would otherwise meet
// fresh, and a later one would not. WinMain hands them down.

#include "platform/startup/WarmUps.h"

#include <span>

std::span<const platform::Startup::WarmUp> ProgramWarmUps();
