#pragma once

#include "platform/CodecCheck.h"

#include <QString>

class Dialogs;

// The program's desktop file, version and window icon, set on the
// application before any window opens.
inline constexpr char desktopFileName[] = "ru.veltrani.pages";
inline constexpr char windowIconResource[] = ":/icons/veltrani-pages.svg";
void presentProgram();

// What the message box says when this Qt cannot convert the pages' code page.
QString missingConvertersMessage();

// True when the program can work here; otherwise says why in a message box
// and returns false, and the program must not open its window.
bool convertersReadyOrReported(Dialogs& dialogs, bool available = cp1251ConvertersAvailable());
