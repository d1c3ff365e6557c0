#include "RenameFlags.h"

// renameat2 with RENAME_NOREPLACE and RENAME_EXCHANGE.
bool renamesTakeFlags()
{
    return true;
}
