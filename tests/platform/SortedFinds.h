#pragma once

#include "platform/FileSearch.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <optional>

inline const QString pageMask = QStringLiteral("*.htm?");

// The names a search finds, sorted; a search that broke off fails the test.
inline QStringList sortedFinds(const QString& folder, const QString& mask = pageMask)
{
    std::optional<QStringList> found = findFiles(folder, mask);
    if (!found) {
        QTest::qFail("the search broke off", __FILE__, __LINE__);
        return {QStringLiteral("<broke off>")};
    }
    found->sort();
    return *found;
}
