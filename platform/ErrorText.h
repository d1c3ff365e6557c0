#pragma once

#include <QString>

#include <optional>
#include <system_error>

// The program's own Russian words for a common error of a file operation (a
// full or read-only disk, no permission, too many open files, a name too
// long, ...), the same whatever the system's locale, and whether the system
// gave its own number or the C library's; none for any other code.
[[nodiscard]] std::optional<QString> ownErrorText(std::error_code error);

// The program's own words where it has them, and otherwise the system's own
// message.
[[nodiscard]] QString errorText(std::error_code error);

// Whether the system refused a write: no permission, or a read-only disk,
// by either system's own code or the C library's.
[[nodiscard]] bool refusesWriting(std::error_code error);
