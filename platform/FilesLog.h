#pragma once

#include <QLoggingCategory>

// Why a file operation failed, with the paths and the system's message, for
// a user or a bug report; the program's own log keeps its fixed lines.
// Warnings show by default; QT_LOGGING_RULES="veltrani.files.info=true" also
// shows notes on moves that went through with less than everything kept.
Q_DECLARE_LOGGING_CATEGORY(filesLog)
