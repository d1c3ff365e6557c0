#include "NameForLog.h"

QString NameForLog(const QString& name)
{
    if (name.size() <= shownNameLength)
        return name;
    // Counted in characters, so that a pair of surrogates is never cut in two.
    qsizetype cut = name.size();
    qsizetype characters = 0;
    for (qsizetype at = 0; at < name.size(); ++characters) {
        if (characters == shownNameLength)
            cut = at;
        const bool pair = name.at(at).isHighSurrogate() && at + 1 < name.size() &&
                          name.at(at + 1).isLowSurrogate();
        at += pair ? 2 : 1;
    }
    if (characters <= shownNameLength)
        return name;
    return name.first(cut) + QStringLiteral("… (символов: %1)").arg(characters);
}
