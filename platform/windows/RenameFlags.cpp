#include "RenameFlags.h"

// MoveFileExW and SetFileInformationByHandle replace nothing unless told to.
bool renamesTakeFlags()
{
    return false;
}
