#pragma once

#include <windows.h>

// Which entries the page scan lists, by their attribute word: read-only,
// hidden, system, volume label, folder and archive are allowed, and an entry
// that carries anything else (normal, temporary, not content-indexed, a
// reparse point, offline, ...) is left out.
constexpr DWORD allowedAttributes = 63;

constexpr bool isListedAttributeWord(DWORD attributes)
{
    return (attributes & allowedAttributes) == attributes;
}
