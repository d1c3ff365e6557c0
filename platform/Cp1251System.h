#pragma once

#include <array>
#include <optional>

// What each byte of Windows-1251 decodes to, asked once of the system's own
// converter (U+FFFD for a byte the code page leaves undefined); nothing when
// the system cannot convert the code page both ways.
using Cp1251Decoding = std::array<char16_t, 256>;
[[nodiscard]] std::optional<Cp1251Decoding> systemCp1251Decoding();
