/*
 * Answers that there is no console, without asking the system.
 */
#include "ProgramConsole.h"

bool programHasConsole()
{
    return false;
}
