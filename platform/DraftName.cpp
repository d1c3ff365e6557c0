#include "DraftName.h"

#include <QRandomGenerator>

QString draftNameFor(const QString& name)
{
    return QLatin1Char('.') + name + QStringLiteral("-draft-") +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                    QLatin1Char('0'));
}
