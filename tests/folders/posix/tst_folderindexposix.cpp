// The folder index where POSIX has what Windows has not: file modes, links,
// a file size limit, names as bytes and names that differ in case alone, and
// the system's own messages in the files category.

#include "FolderIndexTesting.h"
#include "TestFolder.h"
#include "folders/FolderIndex.h"
#include "folders/PageFileScan.h"
#include "platform/ErrorText.h"
#include "platform/MoveSteps.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a symbolic link points, or a mark that cannot be mistaken for a target.
QByteArray linkTarget(const QByteArray& path)
{
    char target[PATH_MAX];
    const ssize_t size = ::readlink(path.constData(), target, sizeof target);
    if (size < 0)
        return "<unreadable: " + QByteArray(std::strerror(errno)) + ">";
    if (size_t(size) == sizeof target)
        return "<longer than PATH_MAX>";
    return QByteArray(target, size);
}

// Everything in a folder, name by name: a file's bytes, a link's target, or
// a mark for a folder. Comparing two of them shows what a run changed.
QMap<QByteArray, QByteArray> snapshot(const QString& folder)
{
    QMap<QByteArray, QByteArray> entries;
    const QByteArray path = encodeFileName(folder);
    DIR* const listing = ::opendir(path.constData());
    if (listing == nullptr)
        return entries;
    while (const dirent* item = ::readdir(listing)) {
        const QByteArray name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const QByteArray full = path + '/' + name;
        struct stat status {};
        ::lstat(full.constData(), &status);
        if (S_ISLNK(status.st_mode)) {
            entries[name] = "<link to " + linkTarget(full) + ">";
        } else if (S_ISDIR(status.st_mode)) {
            entries[name] = "<folder " + QByteArray::number(snapshot(decodeFileName(full)).size()) +
                            " entries>";
        } else {
            entries[name] = TestFolder::read(decodeFileName(full)) + " mode " +
                            QByteArray::number(status.st_mode & 07777, 8);
        }
    }
    ::closedir(listing);
    return entries;
}

// Lowers the largest file this process may write, for one test, so that
// writing fails even for root; the signal it raises is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

class TestFolderIndexPosix : public QObject {
    Q_OBJECT

private slots:
    void listsInScanOrderWithoutTheOldIndex();
    void everyHrefOpensItsFile();
    void replacesTheOldIndexWhole();
    void keepsTheOldIndexWhenItFails_data();
    void keepsTheOldIndexWhenItFails();
    void checksAgainOnceThePagesAreRead();
    void failsForAFolderThatIsNotThere();
    void keepsALinkAndItsTarget_data();
    void keepsALinkAndItsTarget();
    void keepsALinkPutInPlaceOfTheOldIndex();
    void aWriterComingJustBeforeTheOldIndexGoesKeepsIt_data();
    void aWriterComingJustBeforeTheOldIndexGoesKeepsIt();
    void tellsWhetherAnIndexExists_data();
    void tellsWhetherAnIndexExists();
};

void TestFolderIndexPosix::listsInScanOrderWithoutTheOldIndex()
{
    const TestFolder folder;
    const QStringList pages{QStringLiteral("c.htm"),     QStringLiteral("a.HTML"),
                            QStringLiteral("b.htmx"),    QStringLiteral("INDEX.HTML"),
                            QStringLiteral("index.htm"), QStringLiteral("index.html.htm")};
    for (const QString& name : pages)
        folder.write(name, "<title>" + name.toUtf8() + "</title>");
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("g.htm.bak")})
        folder.write(name, "<title>not a page</title>");
    folder.write(indexName, oldIndex);

    const QStringList scanned = ScanPageFilesSilently(folder.path());
    QCOMPARE(scanned.size(), pages.size() + 1);
    QVERIFY(scanned.contains(indexName));
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    QCOMPARE(run.error, QString());

    QByteArrayList expected;
    for (const QString& name : scanned) {
        if (name != indexName)
            expected << "<a href=\"" + name.toUtf8() + "\">" + name.toUtf8() + "</a><br>";
    }
    QCOMPARE(entryLines(folder.contents(indexName)), expected);
    QCOMPARE(run.log, QStringList{logLine(folder.path(), int(pages.size()))});
}

void TestFolderIndexPosix::everyHrefOpensItsFile()
{
    const TestFolder folder;
    const QByteArrayList names{
        "plain.htm",         "with blank.htm",
        "two  blanks .html", "quote\"d.htm",
        "it's.htm",          "#hash.htm",
        "100%.htm",          "%41.htm",
        "what?.htm",         "a&b=c.htm",
        "a:b.htm",           "a;b,c.htm",
        "plus+.htm",         "<tag>.htm",
        "back\\slash.htm",   "tab\t.htm",
        "line\nbreak.htm",   "\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.htm",
        "\xFF\xFE.htm",      "\xD2\xE5\xEC\xE0 1.htm",
        "~tilde_-.htm",      "\xF0\x9F\x98\x80.htm",
    };
    for (const QByteArray& name : names)
        folder.write(decodeFileName(name), "<title>t</title>");
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);
    QCOMPARE(run.error, QString());

    // Link texts may hold line breaks of their own, so links are found in
    // the whole index rather than line by line.
    const QUrl indexUrl = QUrl::fromLocalFile(folder.path(indexName));
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">"));
    QByteArrayList opened;
    for (const QRegularExpressionMatch& match :
         link.globalMatch(QString::fromLatin1(folder.contents(indexName)))) {
        const QByteArray href = match.captured(1).toLatin1();
        // Read as a browser reads it: a relative path in the index's folder,
        // no scheme, query or fragment taken out of the name.
        const QUrl url = QUrl::fromEncoded(href, QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.isRelative() && !url.hasQuery() && !url.hasFragment(),
                 href.constData());
        QCOMPARE(indexUrl.resolved(url).adjusted(QUrl::RemoveFilename),
                 indexUrl.adjusted(QUrl::RemoveFilename));
        const QByteArray bytes = QByteArray::fromPercentEncoding(href);
        QVERIFY2(folder.exists(decodeFileName(bytes)), href.constData());
        opened << bytes;
    }
    QByteArrayList expected = names;
    std::sort(expected.begin(), expected.end());
    std::sort(opened.begin(), opened.end());
    QCOMPARE(opened, expected);
}

void TestFolderIndexPosix::replacesTheOldIndexWhole()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), "<title>" + temaCp1251 + "</title>");
    folder.write(indexName, oldIndex + QByteArray(10000, 'o'));
    QVERIFY(::chmod(encodeFileName(folder.path(indexName)).constData(), 0600) == 0);
    QVERIFY(FolderIndexExists(folder.path()));

    const IndexRun run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    QCOMPARE(run.error, QString());
    // Nothing of the old one is left, the new one has a new file's
    // permissions, and nothing else is left in the folder.
    const QByteArray mode = " mode " + QByteArray::number(newFileMode(), 8);
    const QMap<QByteArray, QByteArray> expected{
        {"12345.htm", "<title>" + temaCp1251 + "</title>" + mode},
        {"index.html", heading9 + entry("12345.htm", temaCp1251) + mode}};
    QCOMPARE(snapshot(folder.path()), expected);
}

void TestFolderIndexPosix::keepsTheOldIndexWhenItFails_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");  // "%1" stands for the folder
    QTest::addColumn<QString>("reason"); // what the files category says, if anything
    const QString cannotCreate = QStringLiteral("Cannot create file %1/index.html");
    QTest::newRow("a page cannot be read")
        << QStringLiteral("unreadable page") << QStringLiteral("Cannot open file %1/x.html")
        << QString();
    QTest::newRow("the folder cannot be written")
        << QStringLiteral("read-only folder") << cannotCreate
        << errorText(std::error_code(EACCES, std::system_category()));
    QTest::newRow("the disk takes no more")
        << QStringLiteral("file size limit") << cannotCreate
        << errorText(std::error_code(EFBIG, std::system_category()));
    QTest::newRow("the old index is read-only") << QStringLiteral("read-only index") << cannotCreate
                                                << QStringLiteral("the old index is read-only");
}

void TestFolderIndexPosix::keepsTheOldIndexWhenItFails()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);
    QFETCH(QString, reason);
    if (failure == QStringLiteral("read-only folder") && ::geteuid() == 0)
        QSKIP("Root writes into a read-only folder; the other rows fail for root too");
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "<title>A</title>");
    folder.write(QStringLiteral("b.htm"), "<title>B</title>");
    const QByteArray indexPath = encodeFileName(folder.path(indexName));
    folder.write(indexName, oldIndex);
    if (failure == QStringLiteral("unreadable page"))
        folder.makeFolder(QStringLiteral("x.html"));
    if (failure == QStringLiteral("read-only index"))
        QVERIFY(::chmod(indexPath.constData(), 0444) == 0);
    const QMap<QByteArray, QByteArray> before = snapshot(folder.path());
    if (!reason.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(
                QStringLiteral("Writing %1 failed: %2").arg(folder.path(indexName), reason)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    IndexRun run;
    if (failure == QStringLiteral("read-only folder")) {
        const QByteArray path = encodeFileName(folder.path());
        QVERIFY(::chmod(path.constData(), 0555) == 0);
        run = writeIndex(folder.path(), IndexLinkText::PageTitle);
        QVERIFY(::chmod(path.constData(), 0755) == 0);
    } else if (failure == QStringLiteral("file size limit")) {
        const FileSizeLimit limit(64);
        run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    } else {
        run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    }

    QCOMPARE(run.error, error.arg(folder.path()));
    QCOMPARE(run.log, QStringList());
    QCOMPARE(snapshot(folder.path()), before);
}

// A page saved as index.html while the pages are read is not replaced either.
void TestFolderIndexPosix::checksAgainOnceThePagesAreRead()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), "<title>T</title>");
    folder.write(indexName, oldIndex);
    const QByteArray page = aSavedPage;
    const FolderIndexOutcome outcome = WriteFolderIndex(
        FolderIndexInput{folder.path(), QStringLiteral("9"), date, IndexLinkText::PageTitle},
        [](const QString&) { QFAIL("nothing is logged"); },
        [&](qsizetype, qsizetype) {
            folder.write(QStringLiteral("~index.html"), page);
            return ::rename(encodeFileName(folder.path(QStringLiteral("~index.html"))).constData(),
                            encodeFileName(folder.path(indexName)).constData()) == 0;
        });
    QCOMPARE(outcome, FolderIndexOutcome::NotAnIndex);
    QCOMPARE(folder.contents(indexName), page);
}

void TestFolderIndexPosix::failsForAFolderThatIsNotThere()
{
    const TestFolder folder;
    const QString missing = folder.path(QStringLiteral("missing"));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Writing %1/index.html failed: %2")
                       .arg(missing, errorText(std::error_code(ENOENT, std::system_category())))));
    const IndexRun run = writeIndex(missing, IndexLinkText::BaseName);
    QCOMPARE(run.error,
             QStringLiteral("Cannot create file ") + missing + QStringLiteral("/index.html"));
    QCOMPARE(run.log, QStringList());
    QVERIFY(snapshot(folder.path()).isEmpty());
}

void TestFolderIndexPosix::keepsALinkAndItsTarget_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("link to a file in the folder") << QByteArray("target.txt");
    QTest::newRow("link to a file elsewhere") << QByteArray("../outside-target.txt");
    QTest::newRow("dangling link") << QByteArray("nothing-there.txt");
}

void TestFolderIndexPosix::keepsALinkAndItsTarget()
{
    QFETCH(QByteArray, target);
    const TestFolder parent;
    parent.makeFolder(QStringLiteral("pages"));
    const QString folder = parent.path(QStringLiteral("pages"));
    parent.write(QStringLiteral("outside-target.txt"), heading9);
    parent.write(QStringLiteral("pages/target.txt"), "inside");
    parent.write(QStringLiteral("pages/12345.htm"), "<title>T</title>");
    const QByteArray index = encodeFileName(folder + QStringLiteral("/index.html"));
    QVERIFY(::symlink(target.constData(), index.constData()) == 0);
    QVERIFY(FolderIndexExists(folder));
    // The program makes no links: one at the name is someone else's, even
    // where it points at an index.
    QCOMPARE(ForeignIndexRefusal(folder), std::optional<QString>(foreignIndexText));

    const IndexRun run = writeIndex(folder, IndexLinkText::PageTitle);
    QCOMPARE(run.outcome, FolderIndexOutcome::NotAnIndex);
    QCOMPARE(parent.contents(QStringLiteral("outside-target.txt")), heading9);
    QCOMPARE(parent.contents(QStringLiteral("pages/target.txt")), QByteArray("inside"));
    QVERIFY(!parent.exists(QStringLiteral("pages/nothing-there.txt")));
    char kept[256] = {};
    QCOMPARE(::readlink(index.constData(), kept, sizeof kept - 1), qsizetype(target.size()));
    QCOMPARE(QByteArray(kept), target);
}

// A link put at the name once the old index was judged, just before it is
// swapped out, to a file that begins as an index: judged again where it was
// swapped to, it is no index of the program's, and it comes back.
void TestFolderIndexPosix::keepsALinkPutInPlaceOfTheOldIndex()
{
    const TestFolder parent;
    parent.makeFolder(QStringLiteral("pages"));
    const QString folder = parent.path(QStringLiteral("pages"));
    parent.write(QStringLiteral("an-index.html"), heading9);
    parent.write(QStringLiteral("pages/index.html"), heading9);
    parent.write(QStringLiteral("pages/12345.htm"), "<title>T</title>");
    const QByteArray index = encodeFileName(folder + QStringLiteral("/index.html"));
    const QByteArray target = encodeFileName(parent.path(QStringLiteral("an-index.html")));
    const MoveStepFaults linking([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::ExchangeDraft || step == MoveStep::SetAside) {
            ::unlink(index.constData());
            if (::symlink(target.constData(), index.constData()) != 0)
                return std::error_code(errno, std::generic_category());
        }
        return std::error_code();
    });
    const IndexRun run = writeIndex(folder, IndexLinkText::PageTitle);
    QCOMPARE(run.outcome, FolderIndexOutcome::NotAnIndex);
    char kept[PATH_MAX] = {};
    QCOMPARE(::readlink(index.constData(), kept, sizeof kept - 1), qsizetype(target.size()));
    QCOMPARE(QByteArray(kept), target);
    QCOMPARE(parent.contents(QStringLiteral("an-index.html")), heading9);
}

void TestFolderIndexPosix::aWriterComingJustBeforeTheOldIndexGoesKeepsIt_data()
{
    QTest::addColumn<bool>("exchange");
    QTest::newRow("swapped out") << true;
    QTest::newRow("set aside, where the file system cannot swap") << false;
}

// Another program opens the old index, judged the program's own, just as it
// is about to go: the lease keeps the writer waiting, and the index must not
// let it in to write into a file already gone.
void TestFolderIndexPosix::aWriterComingJustBeforeTheOldIndexGoesKeepsIt()
{
    QFETCH(bool, exchange);
    const TestFolder folder;
    folder.write(indexName, heading9);
    folder.write(QStringLiteral("12345.htm"), "<title>T</title>");
    const QByteArray theirs = "<p>saved by another program</p>";
    QProcess writer;
    QList<MoveStep> seen;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) -> std::error_code {
        seen << step;
        if (!exchange && step == MoveStep::ExchangeDraft)
            return std::make_error_code(std::errc::invalid_argument);
        if (step != MoveStep::RemoveDisplaced || writer.state() != QProcess::NotRunning)
            return {};
        const QStringList hidden =
            QDir(folder.path())
                .entryList({QStringLiteral(".moving-index.html-*")}, QDir::Files | QDir::Hidden);
        if (hidden.size() != 1)
            return {};
        writer.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$2\" >>\"$1\""),
                      QStringLiteral("sh"), folder.path(hidden.first()),
                      QString::fromUtf8(theirs)});
        if (writer.waitForStarted())
            QTest::qWait(300); // long enough to reach its open and wait on the lease
        return {};
    });
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(seen.contains(exchange ? MoveStep::CheckDisplaced : MoveStep::SetAside));
    QStringList holders;
    QDirIterator files(folder.path(), QDir::Files | QDir::Hidden);
    while (files.hasNext())
        if (TestFolder::read(files.next()).contains(theirs))
            holders << files.fileName();
    QCOMPARE(holders.size(), 1);
    QVERIFY(!run.error.isEmpty());
}

void TestFolderIndexPosix::tellsWhetherAnIndexExists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::newRow("nothing") << QStringLiteral("nothing") << false;
    QTest::newRow("a file") << QStringLiteral("file") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << true;
    QTest::newRow("a dangling link") << QStringLiteral("dangling link") << true;
    QTest::newRow("only index.htm") << QStringLiteral("index.htm") << false;
    QTest::newRow("only INDEX.HTML") << QStringLiteral("INDEX.HTML") << false;
}

void TestFolderIndexPosix::tellsWhetherAnIndexExists()
{
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    const TestFolder folder;
    if (kind == QStringLiteral("file"))
        folder.write(indexName, "old");
    else if (kind == QStringLiteral("folder"))
        folder.makeFolder(indexName);
    else if (kind == QStringLiteral("dangling link"))
        QVERIFY(::symlink("gone", encodeFileName(folder.path(indexName)).constData()) == 0);
    else if (kind != QStringLiteral("nothing"))
        folder.write(kind, "page");
    QCOMPARE(FolderIndexExists(folder.path()), exists);
    QCOMPARE(FolderIndexPath(folder.path()), folder.path() + QStringLiteral("/index.html"));
}

QTEST_APPLESS_MAIN(TestFolderIndexPosix)
#include "tst_folderindexposix.moc"
