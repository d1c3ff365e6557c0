#include "MoveLeftOvers.h"

namespace {

QString lineOf(const MoveLeftOver& left)
{
    switch (left.kind) {
    case MoveLeftOverKind::WorkingFile:
        return QStringLiteral("остался рабочий файл перемещения ") + left.path;
    case MoveLeftOverKind::ClaimedSource:
        return QStringLiteral("страница осталась под скрытым именем ") + left.path;
    case MoveLeftOverKind::CopyInPlace:
        break;
    }
    return QStringLiteral("в новом месте осталась копия ") + left.path +
           QStringLiteral(": сравните её с файлом на старом месте");
}

} // namespace

QStringList MoveLeftOverLines(const std::vector<MoveLeftOver>& leftOvers)
{
    QStringList lines;
    for (const MoveLeftOver& left : leftOvers)
        lines << lineOf(left);
    return lines;
}

std::error_code moveFileNoting(const QString& from, const QString& to, QStringList& lines)
{
    std::vector<MoveLeftOver> leftOvers;
    const std::error_code moved = moveFile(from, to, leftOvers);
    lines += MoveLeftOverLines(leftOvers);
    return moved;
}
