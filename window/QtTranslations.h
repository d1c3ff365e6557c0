#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Installs Qt's own translations for the locale, so that Qt's dialogs, menus
// and buttons speak the user's language. The program's own texts are not
// translated: they stay as they are written. Returns the installed
// translator, owned by the application, or null when Qt has none for that
// locale and Qt's texts stay English.
QTranslator* installQtTranslations(QCoreApplication& application,
                                   const QLocale& locale = QLocale::system());
