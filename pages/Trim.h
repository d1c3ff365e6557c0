#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Removes every leading and trailing character of code 32 or less: blanks,
// line breaks and other control characters. Inner characters stay.
// Qt's trimmed() follows Unicode's idea of white space instead.
[[nodiscard]] QByteArray Trim(QByteArrayView text);
[[nodiscard]] QString Trim(QStringView text);
