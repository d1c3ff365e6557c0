#pragma once

#include "FileCensus.h"
#include "TestFolder.h"
#include "folders/MissingFolder.h"
#include "pages/PageAnalysis.h"
#include "platform/FileNames.h"
#include "platform/PlatformError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

// One saved page of the forum "9" and the digital name it carries.
struct SavedPage {
    QString file;
    QString digitalName;
    QByteArray bytes;
};

// A page of at least size bytes, different for every digital name.
inline SavedPage savedPage(const QString& file, const QString& digitalName, qsizetype size = 0)
{
    const QByteArray name = digitalName.toUtf8();
    QByteArray bytes = "<html><title>Topic " + name +
                       "</title>\r\n<a href=\"/cgi-bin/forum/forum9.cgi?read=1\">x</a>\r\n";
    const QByteArray ending = "<!---end---><!--- " + name + " --->\r\n</html>\r\n";
    const QByteArray line = "A message of topic " + name + ".<br>\r\n";
    while (bytes.size() + ending.size() < size)
        bytes += line;
    return {file, digitalName, bytes + ending};
}

inline PageFilingChoice renameAndMove(const QString& source, const QString& destination)
{
    PageFilingChoice choice;
    choice.sourceFolder = source;
    choice.forumNumber = QStringLiteral("9");
    choice.renameToDigitalName = true;
    choice.moveToFolder = true;
    choice.destinationFolder = destination;
    return choice;
}

struct BatchRun {
    QStringList log;
    QString errorReport; // the error that ended the batch, if one did
    QString refusal;     // the message box that refused the batch, if one did
    QStringList moved;   // the items whose analysis says their file was moved
};

// Analyses every listed item in turn, as "Анализ" does: a missing destination
// refuses the batch before any page, an error report ends it.
inline BatchRun runBatch(const QStringList& items, const PageFilingChoice& choice)
{
    BatchRun run;
    const PageFiling filing = PlanPageFiling(choice);
    if (const std::optional<DestinationRefusal> refusal = DestinationRefusalOf(filing)) {
        run.refusal = refusal->text;
        return run;
    }
    for (const QString& item : items) {
        try {
            if (AnalysePage(filing, item, [&run](const QString& line) { run.log << line; }).moved)
                run.moved << item;
        } catch (const PlatformError& error) {
            run.errorReport = error.message();
            break;
        }
    }
    return run;
}

// The lines the analysis of one page logs.
inline QStringList pageLog(const QString& source, const SavedPage& page, const QStringList& outcome)
{
    return QStringList{QStringLiteral("---------------------------"),
                       composePath(source, page.file),
                       QStringLiteral("Номер страницы ") + page.digitalName} +
           outcome;
}

// The log lines of one page's analysis, from its path on; empty when it was
// not analysed.
inline QStringList linesAbout(const QStringList& log, const QString& path)
{
    const qsizetype start = log.indexOf(path);
    if (start < 0)
        return {};
    qsizetype end = log.indexOf(QStringLiteral("---------------------------"), start);
    if (end < 0)
        end = log.size();
    return log.mid(start, end - start);
}

// No success is claimed for what failed: every page stands, byte for byte,
// exactly where its log lines say it went ("src" and "dst" in the census),
// and nowhere else.
inline void verifyClaims(const QList<SavedPage>& pages, const BatchRun& run, const QString& source,
                         const FileCensus& after)
{
    for (const SavedPage& page : pages) {
        const QStringList lines = linesAbout(run.log, composePath(source, page.file));
        QString place = QStringLiteral("src/") + page.file;
        if (lines.contains(QStringLiteral("moving ok")))
            place = QStringLiteral("dst/") + page.digitalName;
        else if (lines.contains(QStringLiteral("renaming ok")))
            place = QStringLiteral("src/") + page.digitalName;
        QCOMPARE(run.moved.contains(page.file), place.startsWith(QStringLiteral("dst/")));
        QVERIFY2(after.placesOf(page.bytes) == QStringList{place},
                 qPrintable(page.file + QStringLiteral(" should be only at ") + place +
                            QStringLiteral(" but is at: ") +
                            after.placesOf(page.bytes).join(QStringLiteral(", "))));
    }
}
