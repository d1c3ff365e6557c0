#include "TestFolder.h"
#include "pages/NameForLog.h"
#include "pages/PageAnalysis.h"
#include "platform/Cp1251.h"
#include "platform/FileSearch.h"

#include <QDirIterator>
#include <QStorageInfo>
#include <QTest>

namespace {

// A saved page of forum 9: its file, its number, and what it links to.
struct SavedPair {
    QString file;
    QString number;
    QStringList links; // src= values
};

QByteArray pageBytes(const SavedPair& page)
{
    QByteArray bytes = "<html><title>Topic</title>\n"
                       "<a href=\"/cgi-bin/forum/forum9.cgi?read=1\">x</a>\n";
    for (const QString& link : page.links)
        bytes += "<img src=\"" + encodeCp1251Exactly(link).value_or(QByteArray()) + "\">\n";
    return bytes + "<!---end---><!--- " + page.number.toUtf8() + " --->\n</html>";
}

// "Тема_files/a.png" is a file made under that path holding its own path;
// "=" after it makes it hold something else.
void makeFiles(const TestFolder& folder, const QStringList& files)
{
    for (QString file : files) {
        const bool other = file.endsWith(u'=');
        if (other)
            file.chop(1);
        const QStringList parts = file.split(u'/');
        for (qsizetype depth = 1; depth < parts.size(); ++depth)
            if (const QString sub = parts.first(depth).join(u'/'); !folder.exists(sub))
                folder.makeFolder(sub);
        folder.write(file, other ? QByteArray("something else") : file.toUtf8());
    }
}

// Every file under both folders as "src/..." or "dst/...", with "=" behind
// one whose bytes are not its own path's nor a page's.
QStringList layout(const TestFolder& source, const TestFolder& destination,
                   const QList<SavedPair>& pages)
{
    QStringList files;
    for (const auto& [prefix, folder] : {std::pair{QStringLiteral("src/"), &source},
                                         std::pair{QStringLiteral("dst/"), &destination}}) {
        QDirIterator it(folder->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(folder->path().size() + 1);
            const QByteArray bytes = TestFolder::read(path);
            bool known = false;
            for (const SavedPair& page : pages)
                known = known || bytes == pageBytes(page);
            // A file of a folder holds its path in the folder it was made in.
            known = known || name.endsWith(QString::fromUtf8(bytes));
            files << prefix + name + (known ? QString() : QStringLiteral("="));
        }
    }
    files.sort();
    return files;
}

} // namespace

Q_DECLARE_METATYPE(SavedPair)

class TestCompanionFiling : public QObject {
    Q_OBJECT

private slots:
    void movesThePageWithItsFolder_data();
    void movesThePageWithItsFolder();
    void keepsThePairWhenTheSourceCannotBeListed();
    void movesThePairOntoAnotherVolume_data();
    void movesThePairOntoAnotherVolume();
};

void TestCompanionFiling::movesThePageWithItsFolder_data()
{
    QTest::addColumn<QList<SavedPair>>("pages");
    QTest::addColumn<QStringList>("sourceFiles");  // beside the pages
    QTest::addColumn<QStringList>("archiveFiles"); // there before
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("log"); // the lines of the filing, every page's in turn
    QTest::addColumn<QStringList>("files");

    const SavedPair topic{QStringLiteral("Тема.htm"),
                          QStringLiteral("101.htm"),
                          {QStringLiteral("./Тема_files/a.png")}};
    const QStringList folder{QStringLiteral("Тема_files/a.png"),
                             QStringLiteral("Тема_files/sub/b.css")};
    const QString ok = QStringLiteral("moving ok");
    const QString along = QStringLiteral("вместе с папкой Тема_files");
    const QStringList stayed{QStringLiteral("src/101.htm"), QStringLiteral("src/Тема_files/a.png"),
                             QStringLiteral("src/Тема_files/sub/b.css")};
    // A page refused by the archive keeps its saved name.
    const QStringList unrenamed{QStringLiteral("src/Тема.htm"),
                                QStringLiteral("src/Тема_files/a.png"),
                                QStringLiteral("src/Тема_files/sub/b.css")};
    const QString kept = QStringLiteral("имя файла оставлено прежним");
    const QStringList went{QStringLiteral("dst/101.htm"), QStringLiteral("dst/Тема_files/a.png"),
                           QStringLiteral("dst/Тема_files/sub/b.css")};

    QTest::newRow("renamed and moved together")
        << QList{topic} << folder << QStringList() << true << true
        << QStringList{QStringLiteral("renaming ok"), ok, along} << went;
    QTest::newRow("moved together, the page under its number")
        << QList{topic} << folder << QStringList() << false << true << QStringList{ok, along}
        << went;
    QTest::newRow("renamed earlier: its links find the folder")
        << QList{SavedPair{QStringLiteral("101.htm"),
                           QStringLiteral("101.htm"),
                           {QStringLiteral("Тема_files/a.png")}}}
        << folder << QStringList() << true << true
        << QStringList{QStringLiteral("renamed yet"), ok, along} << went;
    QTest::newRow("found by name alone")
        << QList{SavedPair{QStringLiteral("Тема.htm"), QStringLiteral("101.htm"), {}}} << folder
        << QStringList() << true << true << QStringList{QStringLiteral("renaming ok"), ok, along}
        << went;
    QTest::newRow("two folders, each under its own name")
        << QList{SavedPair{QStringLiteral("Тема.htm"),
                           QStringLiteral("101.htm"),
                           {QStringLiteral("Старая_files/c.png")}}}
        << (folder + QStringList{QStringLiteral("Старая_files/c.png")}) << QStringList() << true
        << true
        << QStringList{QStringLiteral("renaming ok"), ok,
                       QStringLiteral("вместе с папкой Старая_files"), along}
        << (went + QStringList{QStringLiteral("dst/Старая_files/c.png")});
    QTest::newRow("two folders, the second refused: the first comes back")
        << QList{SavedPair{QStringLiteral("Тема.htm"),
                           QStringLiteral("101.htm"),
                           {QStringLiteral("Старая_files/c.png")}}}
        << (folder + QStringList{QStringLiteral("Старая_files/c.png")})
        << QStringList{QStringLiteral("Тема_files=")} << true << true
        << QStringList{QStringLiteral("moving FAILED: в архиве уже есть Тема_files, не папка"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("src/Старая_files/c.png"),
                                    QStringLiteral("dst/Тема_files=")});
    QTest::newRow("renaming alone keeps the folder's name")
        << QList{topic} << folder << QStringList() << true << false
        << QStringList{QStringLiteral("renaming ok")} << stayed;

    QTest::newRow("the archive has that folder, with the same files")
        << QList{topic} << folder << folder << true << true
        << QStringList{QStringLiteral("moving FAILED: в архиве уже есть папка Тема_files, с "
                                      "теми же файлами"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("dst/Тема_files/a.png"),
                                    QStringLiteral("dst/Тема_files/sub/b.css")});
    QTest::newRow("the archive has that folder, with others")
        << QList{topic} << folder << QStringList{QStringLiteral("Тема_files/a.png=")} << true
        << true
        << QStringList{QStringLiteral(
                           "moving FAILED: в архиве уже есть папка Тема_files, с другими"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("dst/Тема_files/a.png=")});
    QTest::newRow("the archive has that folder, with a file more")
        << QList{topic} << folder << (folder + QStringList{QStringLiteral("Тема_files/c.png")})
        << true << true
        << QStringList{QStringLiteral(
                           "moving FAILED: в архиве уже есть папка Тема_files, с другими"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("dst/Тема_files/a.png"),
                                    QStringLiteral("dst/Тема_files/c.png"),
                                    QStringLiteral("dst/Тема_files/sub/b.css")});
    QTest::newRow("the archive has a file of that name")
        << QList{topic} << folder << QStringList{QStringLiteral("Тема_files=")} << true << true
        << QStringList{QStringLiteral("moving FAILED: в архиве уже есть Тема_files, не папка"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("dst/Тема_files=")});
    QTest::newRow("the page's name is taken: the folder does not go")
        << QList{topic} << folder << QStringList{QStringLiteral("101.htm=")} << true << true
        << QStringList{QStringLiteral("moving FAILED: в архиве уже есть 101.htm, другой файл"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("dst/101.htm=")});

    const SavedPair second{QStringLiteral("Тема-2.htm"),
                           QStringLiteral("102.htm"),
                           {QStringLiteral("Тема_files/a.png")}};
    QTest::newRow("a folder two pages need stays with both")
        << QList{topic, second} << folder << QStringList() << true << true
        << QStringList{QStringLiteral("moving FAILED: папка Тема_files нужна и странице "
                                      "Тема-2.htm"),
                       kept,
                       QStringLiteral("moving FAILED: папка Тема_files нужна и странице "
                                      "Тема.htm"),
                       kept}
        << (unrenamed + QStringList{QStringLiteral("src/Тема-2.htm")});
}

void TestCompanionFiling::movesThePageWithItsFolder()
{
    QFETCH(QList<SavedPair>, pages);
    QFETCH(QStringList, sourceFiles);
    QFETCH(QStringList, archiveFiles);
    QFETCH(bool, rename);
    QFETCH(bool, move);
    QFETCH(QStringList, log);
    QFETCH(QStringList, files);

    const TestFolder source;
    const TestFolder destination;
    for (const SavedPair& page : std::as_const(pages))
        source.write(page.file, pageBytes(page));
    makeFiles(source, sourceFiles);
    makeFiles(destination, archiveFiles);

    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.renameToDigitalName = rename;
    choice.moveToFolder = move;
    choice.destinationFolder = destination.path();
    const PageFiling filing = PlanPageFiling(choice);
    QStringList filingLog;
    int foldersMoved = 0;
    for (const SavedPair& page : std::as_const(pages)) {
        const PageAnalysis analysis = AnalysePage(filing, page.file, [&](const QString& line) {
            if (!line.startsWith(u'-') && !line.startsWith(source.path()) &&
                !line.startsWith(QStringLiteral("Номер страницы")))
                filingLog << line;
        });
        QCOMPARE(analysis.moved, filingLog.contains(QStringLiteral("moving ok")));
        foldersMoved += int(analysis.foldersMoved.size());
    }
    QCOMPARE(filingLog, log);
    QCOMPARE(foldersMoved, int(log.filter(QStringLiteral("вместе с папкой")).size()));
    files.sort();
    QCOMPARE(layout(source, destination, pages), files);
}

void TestCompanionFiling::keepsThePairWhenTheSourceCannotBeListed()
{
    // Without the list of the source's pages, no folder is known to be needed
    // by one page alone.
    const TestFolder source;
    const TestFolder destination;
    const SavedPair page{QStringLiteral("Тема.htm"), QStringLiteral("101.htm"), {}};
    source.write(page.file, pageBytes(page));
    makeFiles(source, {QStringLiteral("Тема_files/a.png")});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = destination.path();
    QStringList log;
    {
        const FolderReadFailureForTests failing(3, 5); // an input/output error, or access denied
        (void)AnalysePage(PlanPageFiling(choice), page.file,
                          [&log](const QString& line) { log << line; });
    }
    QCOMPARE(log.last(), QStringLiteral("moving FAILED: не прочесть каталог, чтобы узнать, нужна "
                                        "ли папка Тема_files другим страницам"));
    QCOMPARE(layout(source, destination, {page}),
             (QStringList{QStringLiteral("src/Тема.htm"), QStringLiteral("src/Тема_files/a.png")}));
}

void TestCompanionFiling::movesThePairOntoAnotherVolume_data()
{
    QTest::addColumn<QString>("base"); // the page's name without ".htm"
    QTest::newRow("a short name") << QStringLiteral("Тема");
    // Its folder's name, 246 units or bytes, leaves no room for the working
    // folder's ".moving-" and "-XXXXXX" within one name: that name is
    // shortened.
    QTest::newRow("a folder name of 246 characters") << QString(240, u'x');
    // 246 bytes of UTF-8 in 126 characters: shortened on Linux, where the
    // cut may not split a character.
    QTest::newRow("a folder name of 246 bytes") << QString(120, u'ж');
}

void TestCompanionFiling::movesThePairOntoAnotherVolume()
{
    QFETCH(QString, base);
    // On Linux /dev/shm often is another file system; under Wine, Z: is the
    // Linux root.
    QString parent = qEnvironmentVariable("PAGES_SECOND_VOLUME");
    for (const QString& candidate : {QStringLiteral("/dev/shm"), QStringLiteral("Z:/dev/shm")})
        if (parent.isEmpty() && QDir(candidate).exists())
            parent = candidate;
    if (parent.isEmpty() || QStorageInfo(parent) == QStorageInfo(QDir::tempPath()))
        QSKIP("no other volume beside the temporary folder's");
    const TestFolder source;
    const TestFolder destination(parent);
    const QString folder = base + QStringLiteral("_files");
    const SavedPair page{base + QStringLiteral(".htm"),
                         QStringLiteral("101.htm"),
                         {folder + QStringLiteral("/a.png")}};
    source.write(page.file, pageBytes(page));
    makeFiles(source, {folder + QStringLiteral("/a.png"), folder + QStringLiteral("/sub/b.css")});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = destination.path();
    QStringList log;
    const PageAnalysis analysis = AnalysePage(PlanPageFiling(choice), page.file,
                                              [&log](const QString& line) { log << line; });
    QCOMPARE(log.mid(3), (QStringList{QStringLiteral("moving ok"),
                                      QStringLiteral("вместе с папкой ") + NameForLog(folder)}));
    QCOMPARE(analysis.foldersMoved, QStringList{folder});
    QCOMPARE(layout(source, destination, {page}),
             (QStringList{QStringLiteral("dst/101.htm"),
                          QStringLiteral("dst/") + folder + QStringLiteral("/a.png"),
                          QStringLiteral("dst/") + folder + QStringLiteral("/sub/b.css")}));
    QVERIFY(!source.exists(folder));
}

QTEST_APPLESS_MAIN(TestCompanionFiling)
#include "tst_companionfiling.moc"
