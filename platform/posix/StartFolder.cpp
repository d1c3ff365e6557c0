#include "StartFolder.h"

#include <QDir>

QString startFolderText()
{
    return QDir::homePath();
}
