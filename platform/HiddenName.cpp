#include "HiddenName.h"

#include "FileNames.h"

#include <QRandomGenerator>

namespace {

// ".moving-", "-" and the six symbols take 15 of a name's 255 bytes (POSIX)
// or UTF-16 units (Windows); every character takes at least as many bytes as
// units, so a name within this many bytes fits on both.
constexpr qsizetype nameRoom = 255 - 15;

QString cutToRoom(const QString& name)
{
    QString kept = name;
    while (encodeFileName(kept).size() > nameRoom) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return kept;
}

} // namespace

QString hiddenNameFor(const QString& name)
{
    static constexpr char symbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random(6, Qt::Uninitialized);
    for (QChar& symbol : random)
        symbol = QLatin1Char(symbols[QRandomGenerator::global()->bounded(int(sizeof symbols - 1))]);
    return QStringLiteral(".moving-") + cutToRoom(name) + QLatin1Char('-') + random;
}

std::error_code makeUnderHiddenName(const QString& name, const MakeUnderName& make, QString& made)
{
    std::error_code error;
    for (int attempt = 0; attempt < hiddenNameTries; ++attempt) {
        made = hiddenNameFor(name);
        error = make(made);
        if (error != std::errc::file_exists)
            break;
    }
    if (error)
        made.clear();
    return error;
}
