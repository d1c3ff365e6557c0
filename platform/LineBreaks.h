#pragma once

#include <vector>

// Where writeWithCrLf stopped reading, and where it stopped writing.
struct CrLfWritten {
    const char* readTo;
    char* writtenTo;
};

// Copies the bytes from `from` up to `end` or their first 0 byte, whichever
// comes first, to out, with every line break (CR LF, a lone CR, a lone LF)
// as CR LF. A CR last of all is a lone one. out has room for twice the bytes.
[[nodiscard]] CrLfWritten writeWithCrLf(const char* from, const char* end, char* out);

// For tests: each way of writeWithCrLf this machine can take, the plain one
// first; each writes the same bytes.
using CrLfWriter = CrLfWritten (*)(const char* from, const char* end, char* out);
[[nodiscard]] std::vector<CrLfWriter> crLfWritersForTests();
