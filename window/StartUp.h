#pragma once

#include "data/ProgramIcon.h"
#include "platform/Cp1251.h"
#include "platform/ProgramConsole.h"

#include <memory>

class Dialogs;
class QCoreApplication;
class QIODevice;
struct StartCommand;
class TForm1;

// The program's desktop file, version, window icon and Qt's translations for
// the system's locale, set on the application before any window opens.
inline constexpr char desktopFileName[] = "ru.veltrani.pages";
void presentProgram(QCoreApplication& application);

// Opens the main window when the program can work here; otherwise says why
// in a message box and opens nothing.
std::unique_ptr<TForm1> openMainWindow(Dialogs& dialogs,
                                       bool convertersAvailable = cp1251Available());

// Answers --help and --version before the application exists, where the
// program has a console: printed, their text needs no display, and Qt would
// stop without one. Whether a text was printed, and so the program ends.
bool printTextRequest(int argc, const char* const argv[], QIODevice& console,
                      bool hasConsole = programHasConsole());

// Answers --help and --version: their text printed to the console where the
// program has one, and in a message box where it has none. Whether the
// command line asked for a text, and so the program ends without a window.
bool answerTextRequest(const StartCommand& command, Dialogs& dialogs, QIODevice& console,
                       bool hasConsole = programHasConsole());
