#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The system's own Windows-1251 converters, asked afresh for each text, that
// the code page's tables are held against.

// What the system decodes the bytes to.
QString systemDecodes(QByteArrayView bytes);
// The bytes the system encodes the text to, or nothing when it lacks a
// character and would put another in its place.
std::optional<QByteArray> systemEncodes(QStringView text);
