#pragma once

// Whether this Qt can convert between Windows-1251 and Unicode at all. Pages
// are read and the index is written in that code page, so the program cannot
// work without both converters.
bool cp1251ConvertersAvailable();
