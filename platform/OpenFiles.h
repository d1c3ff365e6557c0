#pragma once

#include <cstddef>

// Raises this process's own limit on open files as far as the system lets
// it, for a move whose group holds its files open. Called once at start; a
// limit that cannot be raised is left as it is.
void allowManyOpenFiles();

// How many files this process may still open at once under that limit,
// leaving room for everything else a program holds.
[[nodiscard]] std::size_t openFilesRoom();
