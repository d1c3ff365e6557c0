#pragma once

#include <system_error>

// Whether a rename asked to replace nothing, or to exchange two names, failed
// only because the kernel or the file system does not know that flag
// (EINVAL, ENOSYS or EOPNOTSUPP on Linux): the caller then goes a way that
// needs no flag. The move, the replace's exchange and publishing, and a
// folder tree's renames (which go by the move) all ask this one check.
[[nodiscard]] bool renameFlagRefused(const std::error_code& error);

// Whether this system's renames take such flags at all. Linux's do; a
// Windows rename replaces nothing of itself, and none of its errors tells
// of a flag refused, even one that compares equal to EINVAL. The replace
// asks nothing of it: its Windows calls tell an exchange they cannot make
// as a refused flag on purpose.
[[nodiscard]] bool renamesTakeFlags();
