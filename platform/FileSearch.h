#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Whether a name matches a wildcard mask, without regard to case: "*" stands
// for any run of characters, "?" for one character or none.
bool matchesWildcard(QStringView name, QStringView mask);

// The bare names in the folder of a pattern ("folder/mask") that match its
// mask, in the order the folder delivers them. Regular files and folders are
// found, hidden ones too; symbolic links, fifos, sockets and devices are not.
// A folder that does not exist or cannot be read yields nothing.
QStringList findFiles(const QString& pattern);
