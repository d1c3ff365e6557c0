#pragma once

#include <chrono>

// A write's change time is the kernel's coarse clock, cut to its file
// system's granularity: whole seconds (two on FAT) where a time has no
// fraction, at most ten milliseconds (exFAT) where it has one. This is the
// step such a time may stand still for.
[[nodiscard]] std::chrono::system_clock::duration
changeTimeGranule(std::chrono::system_clock::time_point changed);

// Whether every write from now on would move a change time that reads
// `changed`, now being the coarse clock: only once that clock is a granule
// past it. A clock set back before it says no.
[[nodiscard]] bool laterWritesShow(std::chrono::system_clock::time_point changed,
                                   std::chrono::system_clock::time_point coarseNow);
