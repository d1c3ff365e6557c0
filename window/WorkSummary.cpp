#include "WorkSummary.h"

#include "pages/NameForLog.h"

QString fillSummary(qsizetype found)
{
    return QStringLiteral("Найдено файлов: %1").arg(found);
}

QString movedAwaySummary(qsizetype listed)
{
    return QStringLiteral("Файл перемещён в каталог; в списке осталось файлов: %1").arg(listed);
}

void BatchTally::count(const PageAnalysis& analysis, const QString& savedName)
{
    renamed += analysis.renamedItemText.has_value() ? 1 : 0;
    moved += analysis.moved ? 1 : 0;
    trashed += analysis.trashed ? 1 : 0;
    foldersMoved += int(analysis.foldersMoved.size());
    if (analysis.filingFailed) {
        ++failed;
        notFiled.push_back({savedName, analysis.digitalName, analysis.failureReason});
    }
}

void BatchTally::countError(const QString& savedName, const QString& error)
{
    ++failed;
    notFiled.push_back({savedName, QString(), error});
}

QStringList BatchTally::notFiledLines() const
{
    if (notFiled.empty())
        return {};
    QStringList lines{QStringLiteral("Не перенесены (%1):").arg(notFiled.size())};
    for (const NotFiled& page : notFiled) {
        QString line = QStringLiteral("  ") + page.savedName;
        if (!page.number.isEmpty())
            line += QStringLiteral(" (номер ") + NameForLog(page.number) + QLatin1Char(')');
        lines << line + QStringLiteral(": ") + page.reason;
    }
    return lines;
}

namespace {

// Only a batch that moved folders, or sent saves to the trash, says so; the
// others read as they always did.
QString withFolders(int moved, int folders, int trashed)
{
    QString text = folders == 0 ? QString::number(moved)
                                : QStringLiteral("%1 (с папками: %2)").arg(moved).arg(folders);
    if (trashed > 0)
        text += QStringLiteral(", в корзину: %1").arg(trashed);
    return text;
}

} // namespace

QString BatchTally::summary() const
{
    return QStringLiteral("Проанализировано: %1, переименовано: %2, перемещено: %3, ошибок: %4")
        .arg(analysed)
        .arg(renamed)
        .arg(withFolders(moved, foldersMoved, trashed))
        .arg(failed);
}

QString BatchTally::stoppedSummary(int listed) const
{
    return QStringLiteral("Анализ остановлен после файла %1 из %2; переименовано: %3, "
                          "перемещено: %4, ошибок: %5")
        .arg(analysed)
        .arg(listed)
        .arg(renamed)
        .arg(withFolders(moved, foldersMoved, trashed))
        .arg(failed);
}

QString indexSummary(const QString& indexPath, qsizetype entries)
{
    return QStringLiteral("Создан индекс %1, файлов: %2").arg(indexPath).arg(entries);
}

QString indexNotWrittenSummary()
{
    return QStringLiteral("Индекс не создан");
}

QString indexStoppedSummary(qsizetype done, qsizetype pages)
{
    return QStringLiteral("Индекс не создан: остановлено после файла %1 из %2")
        .arg(done)
        .arg(pages);
}
