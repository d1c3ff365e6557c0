/*
 * Gives a fixed text without a closing backslash, which composePath() adds.
 */
#include "StartFolder.h"

QString startFolderText()
{
    return QStringLiteral("C:");
}
