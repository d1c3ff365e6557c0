#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Conversions between the pages' Windows-1251 bytes and the screen's Unicode,
// and the code page's single-byte upper-casing.

// Whether this Qt converts the code page both ways; start-up asks, since a
// Qt built without ICU lacks it. Without it nothing fails midway, but only
// ASCII converts: other bytes decode as U+FFFD, other characters never encode
// exactly and become references, and only Latin letters are upper-cased.
bool cp1251Available();

QString decodeCp1251(QByteArrayView bytes);

// Empty when the text holds a character the code page lacks.
std::optional<QByteArray> encodeCp1251Exactly(QStringView text);

// Characters the code page lacks become HTML numeric character references.
QByteArray encodeCp1251WithReferences(QStringView text);

// Latin and Cyrillic small letters become capitals; every other byte stays.
using Cp1251UpperTable = std::array<char, 256>;
const Cp1251UpperTable& cp1251UpperTable();
char upperCp1251(char byte);
QByteArray upperCp1251(QByteArrayView bytes);
