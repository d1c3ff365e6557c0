#pragma once

#include <QString>

#include <optional>

// Whether two files hold the same bytes, read side by side until they part;
// empty when either is not a regular file that can be read. A symbolic link
// is not followed.
[[nodiscard]] std::optional<bool> holdTheSameBytes(const QString& first, const QString& second);
