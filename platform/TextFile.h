#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// A text as the system's text files hold it: UTF-8, each line, one per line
// feed, ended by the system's line end, and the byte order mark first where
// the system's files have one (see systemTextFileConvention). An empty text
// has no line.
[[nodiscard]] QByteArray systemTextFileBytes(QStringView text);

// Writes the text so into the file at path, which it replaces whole or not
// at all; the reason in Qt's words when it cannot.
[[nodiscard]] std::optional<QString> writeSystemTextFile(const QString& path, QStringView text);
