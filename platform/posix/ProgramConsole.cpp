#include "ProgramConsole.h"

bool programHasConsole()
{
    return true;
}
