#pragma once

#include "data/ProgramIcon.h"
#include "platform/Cp1251.h"

#include <memory>

class Dialogs;
class QCoreApplication;
class TForm1;

// The program's desktop file, version, window icon and Qt's translations for
// the system's locale, set on the application before any window opens.
inline constexpr char desktopFileName[] = "ru.veltrani.pages";
void presentProgram(QCoreApplication& application);

// Opens the main window when the program can work here; otherwise says why
// in a message box and opens nothing.
std::unique_ptr<TForm1> openMainWindow(Dialogs& dialogs,
                                       bool convertersAvailable = cp1251Available());
