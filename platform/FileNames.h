#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names are the file system's own bytes. They are shown as UTF-8, and a
// byte that is not part of valid UTF-8 is carried as the lone surrogate
// U+DC00 + byte, so that every name read from a folder names the same file
// again. Qt's own conversion replaces such bytes and loses the name.

[[nodiscard]] QString decodeFileName(QByteArrayView bytes);
[[nodiscard]] QByteArray encodeFileName(QStringView name);

// The full path of a name in a folder: the folder text exactly as typed, one
// separator, the name.
[[nodiscard]] QString composePath(const QString& folder, const QString& name);

// A name's length as the system counts it against the longest name it
// takes, longestFileName: bytes on POSIX; on Windows UTF-16 units, and no
// fewer than the name's UTF-8 bytes, since under Wine a name lands on a
// Linux file system, which counts those.
inline constexpr qsizetype longestFileName = 255;
[[nodiscard]] qsizetype fileNameLength(QStringView name);
