#include "LinksAndFifos.h"
#include "TestFolder.h"
#include "pages/PageAnalysis.h"
#include "platform/MoveSteps.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

namespace {

QByteArray pageNamed(const QByteArray& digitalName, const QByteArray& forum = "9")
{
    return "<html><title>Topic</title>\n<a href=\"/cgi-bin/forum/forum" + forum +
           ".cgi?read=1\">x</a>\n<!---end---><!--- " + digitalName + " --->\n</html>";
}

const QByteArray page = pageNamed("12345.htm");
const QByteArray other("another page, never to be touched");

// Every file of both folders as "src/name" or "dst/name", with "*" after a
// name whose bytes are exactly the analysed page's and "=" after the other file's.
QStringList layout(const TestFolder& source, const TestFolder& destination,
                   const QByteArray& analysed = page)
{
    QStringList files;
    for (const auto& [prefix, folder] : {std::pair{QStringLiteral("src/"), &source},
                                         std::pair{QStringLiteral("dst/"), &destination}}) {
        QStringList names = QDir(folder->path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : QDir(folder->path(QStringLiteral("sub"))).entryList(QDir::Files))
            names << QStringLiteral("sub/") + name;
        for (const QString& name : std::as_const(names)) {
            const QByteArray bytes = folder->contents(name);
            files << prefix + name +
                         (bytes == other      ? QStringLiteral("=")
                          : bytes == analysed ? QStringLiteral("*")
                                              : QStringLiteral("?"));
        }
    }
    files.sort();
    return files;
}

// Every entry under a folder, by its path there, with a file's bytes.
QStringList everythingIn(const QString& folder)
{
    QStringList entries;
    QDirIterator entry(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (entry.hasNext()) {
        const QFileInfo info(entry.next());
        QFile file(info.filePath());
        entries << QDir(folder).relativeFilePath(info.filePath()) +
                       (info.isDir() ? QStringLiteral("/")
                        : file.open(QIODevice::ReadOnly)
                            ? QStringLiteral(" ") + QString::fromLatin1(file.readAll())
                            : QStringLiteral(" ?"));
    }
    entries.sort();
    return entries;
}

} // namespace

class TestPageAnalysis : public QObject {
    Q_OBJECT

private slots:
    void filesThePage_data();
    void filesThePage();
    void aMoveThatCannotHappenRenamesNothing_data();
    void aMoveThatCannotHappenRenamesNothing();
    void handsBackThePageTextAndItsCharset_data();
    void handsBackThePageTextAndItsCharset();
    void tellsTheForumsOfAPageOfAnotherForum_data();
    void tellsTheForumsOfAPageOfAnotherForum();
    void refusesAPageThatCannotBeLoaded_data();
    void refusesAPageThatCannotBeLoaded();
    void neverUsesADigitalNameThatLeavesTheFolder_data();
    void neverUsesADigitalNameThatLeavesTheFolder();
    void saysWhatWentMissingMeanwhile_data();
    void saysWhatWentMissingMeanwhile();
    void filesPagesWithAwkwardNames_data();
    void filesPagesWithAwkwardNames();
};

void TestPageAnalysis::filesThePage_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("forum");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("destination"); // "<dst>" and "<src>" stand for the folders
    // Files made first: of other content, or the page's own with "*" behind.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("log"); // the lines behind the separator and path
    QTest::addColumn<QStringList>("files");

    const QString number = QStringLiteral("Номер страницы 12345.htm");
    const QString dst = QStringLiteral("<dst>");
    QTest::newRow("analysis only")
        << page << QStringLiteral("9") << false << false << dst << QStringList()
        << QStringList{number} << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("rename") << page << QStringLiteral("9") << true << false << dst << QStringList()
                            << QStringList{number, QStringLiteral("renaming ok")}
                            << QStringList{QStringLiteral("src/12345.htm*")};
    QTest::newRow("rename and move")
        << page << QStringLiteral("9") << true << true << dst << QStringList()
        << QStringList{number, QStringLiteral("renaming ok"), QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/12345.htm*")};
    QTest::newRow("move alone takes the digital name")
        << page << QStringLiteral("9") << false << true << dst << QStringList()
        << QStringList{number, QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/12345.htm*")};
    QTest::newRow("another forum is neither renamed nor moved")
        << page << QStringLiteral("19") << true << true << dst << QStringList()
        << QStringList{number, QStringLiteral("Не найден текст темы с форума на Вельтрани")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("the marker is matched with case")
        << QByteArray(page).replace("cgi-bin", "CGI-BIN") << QStringLiteral("9") << true << true
        << dst << QStringList()
        << QStringList{number, QStringLiteral("Не найден текст темы с форума на Вельтрани")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("blanks around the forum number are left out of the marker")
        << pageNamed("12345.htm", "14") << QStringLiteral(" \t14 ") << true << true << dst
        << QStringList()
        << QStringList{number, QStringLiteral("renaming ok"), QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/12345.htm*")};
    QTest::newRow("a blank inside the forum number is part of the marker")
        << pageNamed("12345.htm", "14") << QStringLiteral("1 4") << true << true << dst
        << QStringList()
        << QStringList{number, QStringLiteral("Не найден текст темы с форума на Вельтрани")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("a forum number the code page lacks matches no page")
        << pageNamed("12345.htm", "9?") << QStringLiteral("9日") << true << true << dst
        << QStringList()
        << QStringList{number, QStringLiteral("Не найден текст темы с форума на Вельтрани")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("a Cyrillic forum number")
        << pageNamed("12345.htm", "\xf4") << QStringLiteral("ф") << true << false << dst
        << QStringList() << QStringList{number, QStringLiteral("renaming ok")}
        << QStringList{QStringLiteral("src/12345.htm*")};
    QTest::newRow("already named: renamed yet, then moved")
        << pageNamed("a.htm") << QStringLiteral("9") << true << true << dst << QStringList()
        << QStringList{QStringLiteral("Номер страницы a.htm"), QStringLiteral("renamed yet"),
                       QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/a.htm*")};
    QTest::newRow("rename onto an existing name fails, the move takes the old file")
        << page << QStringLiteral("9") << true << true << dst
        << QStringList{QStringLiteral("src/12345.htm")}
        << QStringList{number,
                       QStringLiteral(
                           "renaming FAILED: в каталоге уже есть 12345.htm, другой файл"),
                       QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/12345.htm*"), QStringLiteral("src/12345.htm=")};
    QTest::newRow("rename onto a copy of the page says it is the same file")
        << page << QStringLiteral("9") << true << false << dst
        << QStringList{QStringLiteral("src/12345.htm*")}
        << QStringList{number, QStringLiteral(
                                   "renaming FAILED: в каталоге уже есть 12345.htm, тот же файл")}
        << QStringList{QStringLiteral("src/12345.htm*"), QStringLiteral("src/a.htm*")};
    QTest::newRow("move onto an existing name fails and keeps both, the page unrenamed")
        << page << QStringLiteral("9") << true << true << dst
        << QStringList{QStringLiteral("dst/12345.htm")}
        << QStringList{number,
                       QStringLiteral("moving FAILED: в архиве уже есть 12345.htm, другой файл"),
                       QStringLiteral("имя файла оставлено прежним")}
        << QStringList{QStringLiteral("dst/12345.htm="), QStringLiteral("src/a.htm*")};
    QTest::newRow("move onto a copy of the page says it is the same file")
        << page << QStringLiteral("9") << false << true << dst
        << QStringList{QStringLiteral("dst/12345.htm*")}
        << QStringList{number,
                       QStringLiteral("moving FAILED: в архиве уже есть 12345.htm, тот же файл")}
        << QStringList{QStringLiteral("dst/12345.htm*"), QStringLiteral("src/a.htm*")};
    QTest::newRow("move onto a folder of that name says only that it is there")
        << page << QStringLiteral("9") << false << true << dst
        << QStringList{QStringLiteral("dst/12345.htm/")}
        << QStringList{number, QStringLiteral("moving FAILED: в архиве уже есть 12345.htm")}
        << QStringList{QStringLiteral("src/a.htm*")};
    for (const char* index : {"index.html", "INDEX.HTML", "Index.Html"}) {
        const QString name = QString::fromLatin1(index);
        const QString kept =
            QStringLiteral(": имя ") + name + QStringLiteral(" оставлено для индекса каталога");
        QTest::addRow("the digital name %s is kept for the index", index)
            << pageNamed(index) << QStringLiteral("9") << true << true << dst << QStringList()
            << QStringList{QStringLiteral("Номер страницы ") + name,
                           QStringLiteral("moving FAILED") + kept,
                           QStringLiteral("имя файла оставлено прежним")}
            << QStringList{QStringLiteral("src/a.htm*")};
    }
    QTest::newRow("no digital name: no renaming, the move fails")
        << QByteArray("<html>/cgi-bin/forum/forum9.cgi</html>") << QStringLiteral("9") << true
        << true << dst << QStringList()
        << QStringList{QStringLiteral("Не найдено цифровое имя"),
                       QStringLiteral("moving FAILED: нет цифрового имени")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("empty digital name: no renaming, the move fails")
        << QByteArray("<html>/cgi-bin/forum/forum9.cgi<!---end---><!------></html>")
        << QStringLiteral("9") << true << true << dst << QStringList()
        << QStringList{QStringLiteral("Номер страницы "),
                       QStringLiteral("moving FAILED: нет цифрового имени")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("destination equal to the source")
        << page << QStringLiteral("9") << true << true << QStringLiteral("<src>") << QStringList()
        << QStringList{number, QStringLiteral("renaming ok"),
                       QStringLiteral("cannot rename : dir1 = dir2")}
        << QStringList{QStringLiteral("src/12345.htm*")};
    QTest::newRow("destination equal to the source once trimmed")
        << page << QStringLiteral("9") << false << true << QStringLiteral(" <src>\t")
        << QStringList() << QStringList{number, QStringLiteral("cannot rename : dir1 = dir2")}
        << QStringList{QStringLiteral("src/a.htm*")};
    for (const char* spelling : {"<src>/", "<src>//", "<src>/./", "<src>/self", "<src>/self/"}) {
        QTest::addRow("destination naming the source as %s", spelling)
            << page << QStringLiteral("9") << true << true << QString::fromLatin1(spelling)
            << QStringList()
            << QStringList{number, QStringLiteral("renaming ok"),
                           QStringLiteral("cannot rename : dir1 = dir2")}
            << QStringList{QStringLiteral("src/12345.htm*")};
    }
    QTest::newRow("a destination inside the source is another folder")
        << page << QStringLiteral("9") << true << true << QStringLiteral("<src>/sub")
        << QStringList()
        << QStringList{number, QStringLiteral("renaming ok"), QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("src/sub/12345.htm*")};
    // Refused before the first page as a folder not chosen; given one anyway,
    // nothing is filed.
    QTest::newRow("blank destination: no rename for a move with nowhere to go")
        << page << QStringLiteral("9") << true << true << QStringLiteral("  ") << QStringList()
        << QStringList{number} << QStringList{QStringLiteral("src/a.htm*")};
    // Refused before the first page; given one anyway, nothing is filed.
    QTest::newRow("missing destination folder: no rename for a move that cannot happen")
        << page << QStringLiteral("9") << true << true << QStringLiteral("<dst>/nowhere")
        << QStringList() << QStringList{number} << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("a name of 300 characters fails cleanly")
        << pageNamed(QByteArray(300, '7')) << QStringLiteral("9") << true << true << dst
        << QStringList()
        << QStringList{QStringLiteral("Номер страницы ") + QString(200, QLatin1Char('7')) +
                           QStringLiteral("… (символов: 300)"),
                       QStringLiteral("renaming FAILED: слишком длинное имя"),
                       QStringLiteral("moving FAILED: слишком длинное имя")}
        << QStringList{QStringLiteral("src/a.htm*")};
    QTest::newRow("a Cyrillic digital name becomes a UTF-8 file name")
        << pageNamed("\xf2\xe5\xec\xe0.htm") << QStringLiteral("9") << true << true << dst
        << QStringList()
        << QStringList{QStringLiteral("Номер страницы тема.htm"), QStringLiteral("renaming ok"),
                       QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/тема.htm*")};
    QTest::newRow("a UTF-8 page's digital name is read in UTF-8")
        << QByteArray("<html><head><meta charset=\"utf-8\"></head><body>\n"
                      "<a href=\"/cgi-bin/forum/forum9.cgi?read=1\">x</a>\n"
                      "<!---end---><!--- \xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm --->\n</html>")
        << QStringLiteral("9") << true << true << dst << QStringList()
        << QStringList{QStringLiteral("Номер страницы тема.htm"), QStringLiteral("renaming ok"),
                       QStringLiteral("moving ok")}
        << QStringList{QStringLiteral("dst/тема.htm*")};
}

void TestPageAnalysis::filesThePage()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, forum);
    QFETCH(bool, rename);
    QFETCH(bool, move);
    QFETCH(QString, destination);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, log);
    QFETCH(QStringList, files);

    const TestFolder source, target;
    source.write(QStringLiteral("a.htm"), contents);
    source.makeFolder(QStringLiteral("sub"));
    // A link in the folder is left alone, where the system makes one.
    const QString noLink =
        makeSymbolicLink(QStringLiteral("."), source.path(QStringLiteral("self")));
    if (!noLink.isEmpty() && destination.contains(QStringLiteral("/self")))
        QSKIP(qPrintable(noLink));
    for (const QString& file : existing) {
        const TestFolder& folder = file.startsWith(QStringLiteral("src/")) ? source : target;
        if (file.endsWith(QLatin1Char('/')))
            folder.makeFolder(file.mid(4).chopped(1));
        else if (file.endsWith(QLatin1Char('*')))
            folder.write(file.mid(4).chopped(1), contents);
        else
            folder.write(file.mid(4), other);
    }

    const PageFiling filing =
        PlanPageFiling({source.path(), forum, rename, move,
                        QString(destination)
                            .replace(QStringLiteral("<dst>"), target.path())
                            .replace(QStringLiteral("<src>"), source.path())});
    QStringList lines;
    const PageAnalysis analysis =
        AnalysePage(filing, QStringLiteral("a.htm"), [&](const QString& line) { lines << line; });

    QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("---------------------------"),
                                           source.path(QStringLiteral("a.htm"))}));
    QCOMPARE(lines.mid(2), log);
    QCOMPARE(layout(source, target, contents), files);
    // The item's new text is the digital name the log gave.
    const QString numberPrefix = QStringLiteral("Номер страницы ");
    const bool renamed = log.contains(QStringLiteral("renaming ok"));
    QCOMPARE(analysis.renamedItemText.has_value(), renamed);
    if (renamed) {
        QVERIFY(log.first().startsWith(numberPrefix));
        QCOMPARE(*analysis.renamedItemText, log.first().mid(numberPrefix.size()));
    }
}

void TestPageAnalysis::aMoveThatCannotHappenRenamesNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("archive"); // what it holds: "name*" the page's bytes, "name/"
    QTest::addColumn<bool>("readOnly");       // the archive without write permission
    QTest::addColumn<QString>("reason");

    const QStringList none;
    QTest::newRow("the number taken, the same bytes")
        << page << QStringList{QStringLiteral("12345.htm*")} << false
        << QStringLiteral("в архиве уже есть 12345.htm, тот же файл");
    QTest::newRow("the number taken, other bytes")
        << page << QStringList{QStringLiteral("12345.htm")} << false
        << QStringLiteral("в архиве уже есть 12345.htm, другой файл");
    QTest::newRow("the companion folder's name taken")
        << page << QStringList{QStringLiteral("a_files/"), QStringLiteral("a_files/x.png")} << false
        << QStringLiteral("в архиве уже есть папка a_files, с другими");
    QTest::newRow("the archive cannot be written")
        << page << none << true << QStringLiteral("в каталог архива нельзя писать");
    QTest::newRow("the name refused")
        << pageNamed("index.html") << none << false
        << QStringLiteral("имя index.html оставлено для индекса каталога");
}

// Whatever can be known before a file is touched keeps the page under its
// saved name, with its folder, and the archive as it was.
void TestPageAnalysis::aMoveThatCannotHappenRenamesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, archive);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);

    const TestFolder source, target;
    source.write(QStringLiteral("a.htm"), contents);
    source.makeFolder(QStringLiteral("a_files"));
    source.write(QStringLiteral("a_files/x.png"), "picture");
    for (const QString& entry : archive) {
        if (entry.endsWith(u'/'))
            target.makeFolder(entry.chopped(1));
        else if (entry.endsWith(u'*'))
            target.write(entry.chopped(1), contents);
        else
            target.write(entry, other);
    }
    const QFile::Permissions writable = QFile::permissions(target.path());
    const auto restore = qScopeGuard([&] { QFile::setPermissions(target.path(), writable); });
    if (readOnly) {
        QVERIFY(QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::ExeOwner));
        QFile probe(target.path(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into a folder without write permission");
        }
    }
    const QStringList sourceBefore = everythingIn(source.path());
    const QStringList archiveBefore = everythingIn(target.path());

    const PageFiling filing =
        PlanPageFiling({source.path(), QStringLiteral("9"), true, true, target.path()});
    QStringList lines;
    const PageAnalysis analysis =
        AnalysePage(filing, QStringLiteral("a.htm"), [&](const QString& line) { lines << line; });

    QCOMPARE(lines.mid(3), (QStringList{QStringLiteral("moving FAILED: ") + reason,
                                        QStringLiteral("имя файла оставлено прежним")}));
    QVERIFY(analysis.filingFailed);
    QVERIFY(!analysis.moved);
    QVERIFY(!analysis.renamedItemText);
    QVERIFY(!analysis.filed);
    QCOMPARE(everythingIn(source.path()), sourceBefore);
    QCOMPARE(source.contents(QStringLiteral("a.htm")), contents);
    QCOMPARE(everythingIn(target.path()), archiveBefore);
}

void TestPageAnalysis::handsBackThePageTextAndItsCharset_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("page text up to a 0 byte, line breaks as CR LF")
        << QByteArray("line\nnext\0hidden", 16) << QByteArray("line\r\nnext") << false;
    QTest::newRow("a page that declares UTF-8")
        << QByteArray("<meta charset=utf-8>\n\xd1\x82")
        << QByteArray("<meta charset=utf-8>\r\n\xd1\x82") << true;
    QTest::newRow("a page with a byte order mark")
        << QByteArray("\xef\xbb\xbfpage") << QByteArray("\xef\xbb\xbfpage") << true;
}

// The window shows the text in the charset handed back, without reading the page again.
void TestPageAnalysis::handsBackThePageTextAndItsCharset()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, text);
    QFETCH(bool, utf8);
    const TestFolder source;
    source.write(QStringLiteral("a.htm"), contents);
    const PageAnalysis analysis =
        AnalysePage(PlanPageFiling({source.path(), QStringLiteral("9"), false, false, {}}),
                    QStringLiteral("a.htm"), [](const QString&) {});
    QCOMPARE(analysis.pageText, text);
    QCOMPARE(analysis.charset, utf8 ? PageCharset::Utf8 : PageCharset::Windows1251);
}

void TestPageAnalysis::tellsTheForumsOfAPageOfAnotherForum_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("forum");
    QTest::addColumn<bool>("ofTheForum");
    QTest::addColumn<std::vector<QByteArray>>("otherForums"); // where not of the forum

    QTest::newRow("a page of the forum tells none")
        << pageNamed("12345.htm", "9") + pageNamed("1.htm", "14") << QStringLiteral("9") << true
        << std::vector<QByteArray>{};
    QTest::newRow("a page of other forums tells them")
        << pageNamed("12345.htm", "14") + pageNamed("1.htm", "3") << QStringLiteral("9") << false
        << std::vector<QByteArray>{"3", "14"};
    QTest::newRow("a page of no forum tells an empty list")
        << QByteArray("<html>no forum</html>") << QStringLiteral("9") << false
        << std::vector<QByteArray>{};
    QTest::newRow("a forum number the code page lacks")
        << pageNamed("12345.htm", "14") << QStringLiteral("9日") << false
        << std::vector<QByteArray>{"14"};
}

void TestPageAnalysis::tellsTheForumsOfAPageOfAnotherForum()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, forum);
    QFETCH(bool, ofTheForum);
    QFETCH(std::vector<QByteArray>, otherForums);
    const TestFolder source;
    source.write(QStringLiteral("a.htm"), contents);
    const PageAnalysis analysis =
        AnalysePage(PlanPageFiling({source.path(), forum, false, false, {}}),
                    QStringLiteral("a.htm"), [](const QString&) {});
    QCOMPARE(analysis.otherForums.has_value(), !ofTheForum);
    if (analysis.otherForums)
        QCOMPARE(*analysis.otherForums, otherForums);
}

void TestPageAnalysis::refusesAPageThatCannotBeLoaded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qsizetype>("capacity");
    QTest::addColumn<QString>("error"); // "<path>" stands for the composed path
    QTest::newRow("moved away") << QStringLiteral("gone.htm") << qsizetype(1000)
                                << QStringLiteral("Cannot open file <path>");
    QTest::newRow("a folder named like a page") << QStringLiteral("pics.html") << qsizetype(1000)
                                                << QStringLiteral("Cannot open file <path>");
    QTest::newRow("a page replaced by a symbolic link")
        << QStringLiteral("link.htm") << qsizetype(1000)
        << QStringLiteral("Cannot open file <path>");
    QTest::newRow("too large for the body")
        << QStringLiteral("a.htm") << qsizetype(10) << QStringLiteral("Text exceeds memo capacity");
}

void TestPageAnalysis::refusesAPageThatCannotBeLoaded()
{
    QFETCH(QString, name);
    QFETCH(qsizetype, capacity);
    QFETCH(QString, error);
    const TestFolder source, target;
    source.write(QStringLiteral("a.htm"), page);
    source.makeFolder(QStringLiteral("pics.html"));
    const QString noLink =
        makeSymbolicLink(QStringLiteral("a.htm"), source.path(QStringLiteral("link.htm")));
    if (!noLink.isEmpty() && name == QStringLiteral("link.htm"))
        QSKIP(qPrintable(noLink));
    PageFilingChoice choice{source.path(), QStringLiteral("9"), true, true, target.path()};
    choice.bodyCapacity = capacity;
    QStringList lines;
    QString raised;
    try {
        // It raises before it has an analysis to give.
        static_cast<void>(
            AnalysePage(PlanPageFiling(choice), name, [&](const QString& line) { lines << line; }));
    } catch (const PlatformError& platformError) {
        raised = platformError.message();
    }
    const QString path = source.path(name);
    QCOMPARE(raised, QString(error).replace(QStringLiteral("<path>"), path));
    QCOMPARE(lines, (QStringList{QStringLiteral("---------------------------"), path}));
    QStringList files{QStringLiteral("src/a.htm*")};
    if (noLink.isEmpty())
        files << QStringLiteral("src/link.htm*");
    QCOMPARE(layout(source, target), files);
    QCOMPARE(QFileInfo(source.path(QStringLiteral("link.htm"))).isSymLink(), noLink.isEmpty());
}

void TestPageAnalysis::neverUsesADigitalNameThatLeavesTheFolder_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("a path") << QByteArray("../escaped.htm");
    QTest::newRow("a sub-folder") << QByteArray("sub/x.htm");
    QTest::newRow("the folder itself") << QByteArray(".");
    QTest::newRow("the parent") << QByteArray("..");
    // A separator on Windows, where an archive may be read too.
    QTest::newRow("a backslash") << QByteArray("..\\escaped.htm");
    // Names Windows cannot hold, refused on both systems alike.
    QTest::newRow("a device") << QByteArray("nul.htm");
    QTest::newRow("a stream's name") << QByteArray("12345.htm:x");
    QTest::newRow("a wildcard") << QByteArray("x*y.htm");
    QTest::newRow("a trailing dot") << QByteArray("12345.");
}

void TestPageAnalysis::neverUsesADigitalNameThatLeavesTheFolder()
{
    QFETCH(QByteArray, name);
    const TestFolder parent;
    parent.makeFolder(QStringLiteral("src"));
    parent.makeFolder(QStringLiteral("src/sub"));
    parent.makeFolder(QStringLiteral("dst"));
    parent.makeFolder(QStringLiteral("dst/sub"));
    parent.write(QStringLiteral("src/a.htm"), pageNamed(name));
    const PageFiling filing =
        PlanPageFiling({parent.path(QStringLiteral("src")), QStringLiteral("9"), true, true,
                        parent.path(QStringLiteral("dst"))});
    QStringList lines;
    const PageAnalysis analysis =
        AnalysePage(filing, QStringLiteral("a.htm"), [&](const QString& line) { lines << line; });
    QVERIFY(analysis.filingFailed);
    QVERIFY(!analysis.moved);
    const QString reason = QStringLiteral(": имя «") + QString::fromLatin1(name) +
                           QStringLiteral("» не годится для файла");
    QCOMPARE(lines.mid(3), (QStringList{QStringLiteral("moving FAILED") + reason,
                                        QStringLiteral("имя файла оставлено прежним")}));
    QCOMPARE(parent.contents(QStringLiteral("src/a.htm")), pageNamed(name));
    QVERIFY(!parent.exists(QStringLiteral("escaped.htm")));
    QVERIFY(!parent.exists(QStringLiteral("src/escaped.htm")));
    QVERIFY(!parent.exists(QStringLiteral("src/sub/x.htm")));
    QVERIFY(!parent.exists(QStringLiteral("dst/sub/x.htm")));
    const auto entries = [&](const QString& folder) {
        return QDir(parent.path(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QCOMPARE(entries(QStringLiteral("src")),
             (QStringList{QStringLiteral("a.htm"), QStringLiteral("sub")}));
    QCOMPARE(entries(QStringLiteral("dst")), QStringList{QStringLiteral("sub")});
}

void TestPageAnalysis::saysWhatWentMissingMeanwhile_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("taken"); // what another program takes away as the move starts
    QTest::addColumn<QString>("line");
    const QString pageGone = QStringLiteral("страницы уже нет в каталоге");
    QTest::newRow("a page taken before its move")
        << false << QStringLiteral("src/a.htm") << QStringLiteral("moving FAILED: ") + pageGone;
    QTest::newRow("a page taken before its rename")
        << true << QStringLiteral("src/a.htm") << QStringLiteral("renaming FAILED: ") + pageGone;
    QTest::newRow("the archive taken before the move")
        << false << QStringLiteral("dst") << QStringLiteral("moving FAILED: нет такого каталога");
    QTest::newRow("the page and the archive taken")
        << false << QStringLiteral("both") << QStringLiteral("moving FAILED: ") + pageGone;
}

// As another instance of the program would take the page into its own
// archive, or someone would remove the archive folder, between the plan and
// the move.
void TestPageAnalysis::saysWhatWentMissingMeanwhile()
{
    QFETCH(bool, rename);
    QFETCH(QString, taken);
    QFETCH(QString, line);
    const TestFolder parent;
    parent.makeFolder(QStringLiteral("src"));
    parent.makeFolder(QStringLiteral("dst"));
    parent.makeFolder(QStringLiteral("elsewhere"));
    parent.write(QStringLiteral("src/a.htm"), page);
    const PageFiling filing =
        PlanPageFiling({parent.path(QStringLiteral("src")), QStringLiteral("9"), rename, !rename,
                        parent.path(QStringLiteral("dst"))});
    QCOMPARE(filing.move, rename ? PageMove::None : PageMove::IntoTheDestination);
    const auto takeAway = [&](const QString& name) {
        QVERIFY(QDir().rename(parent.path(name), parent.path(QStringLiteral("elsewhere/") +
                                                             name.section(QLatin1Char('/'), -1))));
    };
    bool done = false;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::Rename && !done) {
            done = true;
            if (taken != QStringLiteral("dst"))
                takeAway(QStringLiteral("src/a.htm"));
            if (taken != QStringLiteral("src/a.htm"))
                takeAway(QStringLiteral("dst"));
        }
        return std::error_code();
    });
    QStringList lines;
    QVERIFY(AnalysePage(filing, QStringLiteral("a.htm"), [&](const QString& text) {
                lines << text;
            }).filingFailed);
    QVERIFY(done);
    QCOMPARE(lines.mid(3), QStringList{line});
}

void TestPageAnalysis::filesPagesWithAwkwardNames_data()
{
    QTest::addColumn<QByteArray>("fileName"); // the file system's bytes
    QTest::addColumn<bool>("onWindows");      // whether Windows can name such a file
    QTest::newRow("blanks") << QByteArray("my saved page.htm") << true;
    QTest::newRow("quotes and marks") << QByteArray("it's \"#%&?.html") << false;
    QTest::newRow("Cyrillic") << QByteArray("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm") << true;
    QTest::newRow("not UTF-8") << QByteArray("\xd2\xe5\xec\xe0\xff.htm") << false;
    QTest::newRow("leading dot") << QByteArray(".hidden.htm") << true;
}

void TestPageAnalysis::filesPagesWithAwkwardNames()
{
    QFETCH(QByteArray, fileName);
    QFETCH(bool, onWindows);
    const TestFolder source, target;
    // The name as the list shows it, read back from the folder.
    const QString itemName = decodeFileName(fileName);
    try {
        source.write(itemName, page);
    } catch (const TestSetupError& error) {
        // A name Windows refuses is one no browser there saves a page under.
        if (onWindows)
            throw;
        QSKIP(error.what());
    }
    const PageFiling filing =
        PlanPageFiling({source.path(), QStringLiteral("9"), true, true, target.path()});
    QStringList lines;
    const PageAnalysis analysis =
        AnalysePage(filing, itemName, [&](const QString& line) { lines << line; });
    QVERIFY(analysis.moved);
    QVERIFY(!analysis.filingFailed);
    QCOMPARE(lines.mid(3),
             (QStringList{QStringLiteral("renaming ok"), QStringLiteral("moving ok")}));
    QCOMPARE(layout(source, target), QStringList{QStringLiteral("dst/12345.htm*")});
}

QTEST_APPLESS_MAIN(TestPageAnalysis)
#include "tst_pageanalysis.moc"
