#pragma once

#include <QLoggingCategory>

// Why a file operation failed, with the paths and the system's message, for
// a user or a bug report; the program's own log keeps its fixed lines.
// QT_LOGGING_RULES="veltrani.files.info=true" shows the passing notes too.
Q_DECLARE_LOGGING_CATEGORY(filesLog)
