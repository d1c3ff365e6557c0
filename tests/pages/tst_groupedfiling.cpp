#include "SecondVolume.h"
#include "TestFolder.h"
#include "pages/GroupedFiling.h"
#include "pages/PageAnalysis.h"
#include "platform/FileMove.h"
#include "platform/PlatformError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

namespace {

QByteArray pageNamed(const QByteArray& digitalName, const QByteArray& forum = "9",
                     const QByteArray& text = "Topic")
{
    return "<html><title>" + text + "</title>\n<a href=\"/cgi-bin/forum/forum" + forum +
           ".cgi?read=1\">x</a>\n<!---end---><!--- " + digitalName + " --->\n</html>";
}

// A listed file: its name, and its bytes; no bytes for a folder of that name,
// which the batch analyses too unless it is only a page's folder beside it.
struct Listed {
    QString name;
    std::optional<QByteArray> bytes;
    bool analysed = true;
};

// What one page's filing handed back, with the folders' paths as <src> and <dst>.
QString summary(const PageAnalysis& analysis, const std::function<QString(QString)>& relative)
{
    QString filed;
    if (analysis.filed)
        for (const FiledMove& move : analysis.filed->moves)
            filed += relative(move.originalPath) + QStringLiteral(" -> ") +
                     relative(move.filedPath) +
                     (move.fingerprint.isEmpty() ? QStringLiteral(" unproven") : QString());
    return QStringLiteral("moved %1 failed %2 renamed '%3' filed '%4'")
        .arg(analysis.moved)
        .arg(analysis.filingFailed)
        .arg(analysis.renamedItemText.value_or(QString()), filed);
}

// A source folder here and a destination on another volume holding the
// row's files, filed as "Анализ" files them: each page's lines, its
// outcome, and every file left, with the folders' paths as <src> and <dst>.
class BatchScene {
public:
    BatchScene(const QString& volume, const QList<Listed>& listed) : m_destination(volume)
    {
        for (const Listed& file : listed) {
            if (file.analysed)
                m_names << file.name;
            if (!file.bytes) {
                m_source.makeFolder(file.name);
                continue;
            }
            m_source.write(file.name, *file.bytes);
            // Saved an hour ago: where no lease shows a writer, a page
            // written moments ago stays.
            QFile page(m_source.path(file.name));
            if (!page.open(QIODevice::ReadWrite) ||
                !page.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                  QFileDevice::FileModificationTime))
                throw TestSetupError(QStringLiteral("cannot date the page: ") + page.errorString());
        }
    }

    PageFiling filing() const
    {
        return PlanPageFiling(
            {m_source.path(), QStringLiteral("9"), true, true, m_destination.path()});
    }

    // The pages filed one by one, as a batch of single moves would.
    QStringList oneByOne() const
    {
        QStringList log;
        const PageFiling filing = this->filing();
        const LogSink add = [&](const QString& line) {
            log << relative(line);
        };
        try {
            for (const QString& name : m_names)
                log << summary(AnalysePage(filing, name, add), relative(log));
        } catch (const PlatformError& error) {
            log << QStringLiteral("raised ") + relative(error.message());
        }
        return log;
    }

    // The pages filed through the groups, the outcomes as each is handed on.
    QStringList grouped() const
    {
        QStringList log;
        const PageFiling filing = this->filing();
        GroupedFiling grouped(filing, [&](const QString& line) { log << relative(line); });
        try {
            for (const QString& name : m_names)
                grouped.analyse(
                    name, [&](PageAnalysis analysis) { log << summary(analysis, relative(log)); });
            grouped.commit();
        } catch (const PlatformError& error) {
            log << QStringLiteral("raised ") + relative(error.message());
        }
        return log;
    }

    QStringList files() const
    {
        QStringList files;
        for (const auto& [label, folder] : {std::pair(QStringLiteral("src/"), &m_source),
                                            std::pair(QStringLiteral("dst/"), &m_destination)})
            for (const QString& name :
                 QDir(folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
                files << label + name + QLatin1Char(' ') +
                             QString::fromLatin1(folder->contents(name).toBase64());
        return files;
    }

private:
    QString relative(QString text) const
    {
        return text.replace(m_source.path(), QStringLiteral("<src>"))
            .replace(m_destination.path(), QStringLiteral("<dst>"));
    }
    std::function<QString(QString)> relative(const QStringList&) const
    {
        return [this](const QString& text) {
            return relative(text);
        };
    }

    const TestFolder m_source;
    const TestFolder m_destination;
    QStringList m_names;
};

} // namespace

Q_DECLARE_METATYPE(QList<Listed>)

class TestGroupedFiling : public QObject {
    Q_OBJECT

private slots:
    void logsWhatOneByOneLogs_data();
    void logsWhatOneByOneLogs();
    void commitsAFullGroupOnTheWay();
    void withinOneFileSystemFilesEachPageAtOnce();
};

void TestGroupedFiling::logsWhatOneByOneLogs_data()
{
    QTest::addColumn<QList<Listed>>("listed");
    const auto named = [](const char* name, const QByteArray& bytes) {
        return Listed{QLatin1String(name), bytes};
    };
    QTest::newRow("three pages") << QList<Listed>{named("a.htm", pageNamed("1.htm")),
                                                  named("b.htm", pageNamed("2.htm")),
                                                  named("c.htm", pageNamed("3.htm"))};
    QTest::newRow("a page of another forum and one named already") << QList<Listed>{
        named("a.htm", pageNamed("1.htm")), named("b.htm", pageNamed("2.htm", "8")),
        named("3.htm", pageNamed("3.htm")), named("d.htm", pageNamed("4.htm"))};
    // The second finds the first's name taken unless the first has gone.
    QTest::newRow("two pages with one digital name") << QList<Listed>{
        named("a.htm", pageNamed("7.htm")), named("b.htm", pageNamed("7.htm", "9", "Another")),
        named("c.htm", pageNamed("8.htm"))};
    QTest::newRow("the same page saved twice")
        << QList<Listed>{named("a.htm", pageNamed("7.htm")), named("b.htm", pageNamed("7.htm"))};
    QTest::newRow("a digital name no file can have")
        << QList<Listed>{named("a.htm", pageNamed("1.htm")), named("b.htm", pageNamed("con.htm")),
                         named("c.htm", pageNamed("3.htm"))};
    // A page with its folder goes at once, together with it, while the pages
    // alone before it wait for their group: the lines still come in order.
    QTest::newRow("a page with its folder among pages alone") << QList<Listed>{
        named("a.htm", pageNamed("1.htm")), named("b.htm", pageNamed("2.htm")),
        Listed{QStringLiteral("b_files"), std::nullopt, false}, named("c.htm", pageNamed("3.htm"))};
    // The batch stops at a page it cannot open, after the pages before it.
    QTest::newRow("a page that cannot be opened") << QList<Listed>{
        named("a.htm", pageNamed("1.htm")), named("b.htm", pageNamed("2.htm")),
        Listed{QStringLiteral("c.htm"), std::nullopt}, named("d.htm", pageNamed("4.htm"))};
}

// Whatever the pages, the groups log the same lines in the same order, hand
// on the same outcomes and leave the same files as the pages filed one by one.
void TestGroupedFiling::logsWhatOneByOneLogs()
{
    QFETCH(QList<Listed>, listed);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const BatchScene single(volume, listed);
    const BatchScene grouped(volume, listed);
    const QStringList expected = single.oneByOne();
    QVERIFY(expected.contains(QStringLiteral("moving ok")));
    for (const Listed& file : listed)
        if (!file.analysed)
            QVERIFY(expected.contains(QStringLiteral("вместе с папкой ") + file.name));
    QCOMPARE(grouped.grouped(), expected);
    QCOMPARE(grouped.files(), single.files());
}

// A group holds so many pages at most: their lines come before the batch ends.
void TestGroupedFiling::commitsAFullGroupOnTheWay()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    QList<Listed> listed;
    const int full = int(MoveGroup().capacity());
    const int pages = full + 2;
    for (int page = 1; page <= pages; ++page)
        listed << Listed{QStringLiteral("p%1.htm").arg(page),
                         pageNamed(QByteArray::number(page) + ".htm")};
    const BatchScene scene(volume, listed);
    const PageFiling filing = scene.filing();
    int done = 0;
    QList<int> doneAfter; // pages handed on once each page was analysed
    GroupedFiling grouped(filing, [](const QString&) {});
    for (int page = 1; page <= pages; ++page) {
        grouped.analyse(QStringLiteral("p%1.htm").arg(page), [&](PageAnalysis analysis) {
            QVERIFY(analysis.moved);
            ++done;
        });
        doneAfter << done;
    }
    grouped.commit();
    QCOMPARE(doneAfter.first(), 0);
    QCOMPARE(doneAfter[full - 1], full);
    QCOMPARE(doneAfter.last(), full);
    QCOMPARE(done, pages);
}

// Within one file system a move is one rename: nothing waits.
void TestGroupedFiling::withinOneFileSystemFilesEachPageAtOnce()
{
    const TestFolder source;
    source.makeFolder(QStringLiteral("dst"));
    for (int page = 1; page <= 3; ++page)
        source.write(QStringLiteral("p%1.htm").arg(page),
                     pageNamed(QByteArray::number(page) + ".htm"));
    const PageFiling filing = PlanPageFiling(
        {source.path(), QStringLiteral("9"), true, true, source.path(QStringLiteral("dst"))});
    QStringList log;
    GroupedFiling grouped(filing, [&](const QString& line) { log << line; });
    for (int page = 1; page <= 3; ++page) {
        bool done = false;
        grouped.analyse(QStringLiteral("p%1.htm").arg(page),
                        [&](PageAnalysis analysis) { done = analysis.moved; });
        QVERIFY(done);
        QCOMPARE(log.last(), QStringLiteral("moving ok"));
    }
}

QTEST_APPLESS_MAIN(TestGroupedFiling)
#include "tst_groupedfiling.moc"
