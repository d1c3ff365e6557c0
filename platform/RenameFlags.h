#pragma once

#include <system_error>

// Whether a rename asked to replace nothing, or to exchange two names, failed
// only because the kernel or the file system does not know that flag
// (EINVAL, ENOSYS or EOPNOTSUPP on Linux): the caller then goes a way that
// needs no flag. The move, the replace's exchange and a folder tree's
// renames (which go by the move) all ask this one check.
[[nodiscard]] bool renameFlagRefused(const std::error_code& error);
