#include "PageAnalysis.h"

#include "DigitalName.h"
#include "FileComparison.h"
#include "FilingFailure.h"
#include "TargetName.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/PageTextStream.h"

namespace {

// Files the page at path under name in folder; no error when it went there.
// existing is set for a target that stands already.
std::error_code fileUnder(const QString& path, const QString& folder, const QString& name,
                          ExistingTarget& existing)
{
    if (const std::error_code refused = checkTargetName(name))
        return refused;
    const QString target = composePath(folder, name);
    const std::error_code error = moveFile(path, target);
    if (error == std::errc::file_exists) {
        const std::optional<bool> same = holdTheSameBytes(path, target);
        existing = !same   ? ExistingTarget::NotCompared
                   : *same ? ExistingTarget::SameBytes
                           : ExistingTarget::OtherBytes;
    }
    return error;
}

QString failureLine(const char* words, FilingStep step, const QString& name, std::error_code error,
                    ExistingTarget existing)
{
    return QLatin1String(words) + QStringLiteral(": ") +
           FilingFailureReason(step, name, error, existing);
}

} // namespace

PageAnalysis AnalysePage(const PageFiling& filing, const QString& itemName, const LogSink& AddLog)
{
    QString path = composePath(filing.sourceFolder, itemName);
    AddLog(QStringLiteral("---------------------------"));
    AddLog(path);

    PageAnalysis analysis;
    analysis.pageText = readPageText(path, filing.bodyCapacity);
    analysis.charset = prescanCharset(analysis.pageText);
    const QString name = decodeDigitalName(
        FindDigitalName(analysis.pageText, analysis.charset, AddLog), analysis.charset);

    if (!filing.forumMarker || analysis.pageText.indexOf(*filing.forumMarker) < 0) {
        AddLog(QStringLiteral("Не найден текст темы с форума на Вельтрани"));
        return analysis;
    }
    if (filing.move == PageMove::IntoAMissingFolder)
        return analysis;

    if (filing.renames && !name.isEmpty()) {
        if (itemName == name) {
            AddLog(QStringLiteral("renamed yet"));
        } else {
            ExistingTarget existing = ExistingTarget::NotCompared;
            if (const std::error_code error =
                    fileUnder(path, filing.sourceFolder, name, existing)) {
                analysis.filingFailed = true;
                AddLog(failureLine("renaming FAILED", FilingStep::Rename, name, error, existing));
            } else {
                path = composePath(filing.sourceFolder, name);
                analysis.renamedItemText = name;
                AddLog(QStringLiteral("renaming ok"));
            }
        }
    }

    switch (filing.move) {
    case PageMove::None:
    case PageMove::IntoAMissingFolder:
        break;
    case PageMove::IntoTheSource:
        analysis.filingFailed = true;
        AddLog(QStringLiteral("cannot rename : dir1 = dir2"));
        break;
    case PageMove::IntoTheDestination: {
        ExistingTarget existing = ExistingTarget::NotCompared;
        if (const std::error_code error =
                fileUnder(path, filing.destinationFolder, name, existing)) {
            analysis.filingFailed = true;
            AddLog(failureLine("moving FAILED", FilingStep::Move, name, error, existing));
        } else {
            analysis.moved = true;
            AddLog(QStringLiteral("moving ok"));
        }
        break;
    }
    }
    return analysis;
}
