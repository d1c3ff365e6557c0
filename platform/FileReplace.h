#pragma once

#include <QByteArrayView>
#include <QString>

// Whether anything stands at a path; a link counts, even one to nothing.
bool pathExists(const QString& path);

// Whether a path is a regular file without any write permission.
bool isReadOnlyFile(const QString& path);

// Puts bytes at folder/name in one piece: they are written to a hidden draft
// beside it (".name-" and eight hex digits), made durable and renamed over
// whatever stands at the name; a link there is replaced, never followed. On
// false the name is as it was and no draft is left. The file gets the
// permissions of any new file.
bool replaceFile(const QString& folder, const QString& name, QByteArrayView bytes);
