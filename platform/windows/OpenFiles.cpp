#include "OpenFiles.h"

// A Windows process may hold millions of handles; there is nothing to raise.
void allowManyOpenFiles() {}

std::size_t openFilesRoom()
{
    return 65536;
}
