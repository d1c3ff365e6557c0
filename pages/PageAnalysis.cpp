#include "PageAnalysis.h"

#include "DigitalName.h"
#include "Trim.h"
#include "platform/Cp1251.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileStatus.h"
#include "platform/PageTextStream.h"

namespace {

// A digital name comes from the page, so it must not reach another folder or
// name the folder itself.
bool isSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

bool belongsToForum(QByteArrayView pageText, const QString& forumNumber)
{
    const std::optional<QByteArray> number = encodeCp1251Exactly(forumNumber);
    if (!number)
        return false; // no page can hold a character the code page lacks
    const QByteArray marker = "/cgi-bin/forum/forum" + *number + ".cgi";
    return pageText.indexOf(marker) >= 0;
}

// The same folder also in another spelling ("S/", "S/./") or through a link:
// a move there would only rename the file inside the source.
bool isTheSourceFolder(const PageAnalysisInput& input, const QString& trimmedDestination)
{
    return trimmedDestination == Trim(input.sourceFolder) ||
           namesSameFile(input.destinationFolder, input.sourceFolder);
}

} // namespace

PageAnalysis AnalysePage(const PageAnalysisInput& input, const LogSink& AddLog)
{
    QString path = composePath(input.sourceFolder, input.itemName);
    AddLog(QStringLiteral("---------------------------"));
    AddLog(path);

    PageAnalysis analysis;
    analysis.pageText = readPageText(path, input.bodyCapacity);
    const QString name = decodeCp1251(FindDigitalName(analysis.pageText, AddLog));

    if (!belongsToForum(analysis.pageText, input.forumNumber)) {
        AddLog(QStringLiteral("Не найден текст темы с форума на Вельтрани"));
        return analysis;
    }

    if (input.renameToDigitalName && !name.isEmpty()) {
        if (input.itemName == name) {
            AddLog(QStringLiteral("renamed yet"));
        } else {
            const QString renamed = composePath(input.sourceFolder, name);
            if (isSafeFileName(name) && !moveFile(path, renamed)) {
                path = renamed;
                analysis.renamedItemText = name;
                AddLog(QStringLiteral("renaming ok"));
            } else {
                analysis.filingFailed = true;
                AddLog(QStringLiteral("renaming FAILED"));
            }
        }
    }

    const QString destination = Trim(input.destinationFolder);
    if (input.moveToFolder && !destination.isEmpty()) {
        if (isTheSourceFolder(input, destination)) {
            analysis.filingFailed = true;
            AddLog(QStringLiteral("cannot rename : dir1 = dir2"));
        } else {
            const bool moved =
                isSafeFileName(name) && !moveFile(path, composePath(input.destinationFolder, name));
            analysis.moved = moved;
            analysis.filingFailed |= !moved;
            AddLog(moved ? QStringLiteral("moving ok") : QStringLiteral("moving FAILED"));
        }
    }
    return analysis;
}
