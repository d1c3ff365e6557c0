#pragma once

// Whether what the program prints reaches a person: on Linux its standard
// output is the terminal's or the caller's; a Windows program built for its
// window, as this one is, has no console, and what it prints is lost.
[[nodiscard]] bool programHasConsole();
