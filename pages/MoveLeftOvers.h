#pragma once

#include "platform/FileMove.h"

#include <QString>
#include <QStringList>

#include <system_error>
#include <vector>

// The log lines of what moves left standing where their undo could not
// finish, one each, so that the user learns of it when it is left.
[[nodiscard]] QStringList MoveLeftOverLines(const std::vector<MoveLeftOver>& leftOvers);

// Moves as moveFile() does, and adds the lines of what it left standing.
[[nodiscard]] std::error_code moveFileNoting(const QString& from, const QString& to,
                                             QStringList& lines);
