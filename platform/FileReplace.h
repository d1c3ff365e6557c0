#pragma once

#include <QByteArrayView>
#include <QString>

#include <system_error>

// Puts bytes at folder/name in one piece: they are written to a hidden draft
// beside it (".name-draft-" and eight hex digits), made durable and renamed over
// whatever stands at the name; a link there is replaced, never followed. On
// failure, whose reason it hands back, the name is as it was and no draft is
// left. The file gets the permissions of any new file.
[[nodiscard]] std::error_code replaceFile(const QString& folder, const QString& name,
                                          QByteArrayView bytes);
