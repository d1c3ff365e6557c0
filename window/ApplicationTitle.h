#pragma once

#include <QString>

// The application's title: its name in the task bar (through the desktop
// file) and the caption of every message box and error report. It is kept out
// of Qt's application display name, which Qt would append to window captions.
inline QString applicationTitle()
{
    return QStringLiteral("Проект \"Сохранение форумов на Вельтрани\"");
}
