#include "TestFolder.h"
#include "platform/FileSearch.h"

#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

class TestFileSearch : public QObject {
    Q_OBJECT

private slots:
    void matchesThePageMask_data();
    void matchesThePageMask();
    void findsFilesAndFoldersOnly();
    void findsNamesThatAreNotUtf8();
    void findsNothingInAMissingFolder();
};

void TestFileSearch::matchesThePageMask_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("a.htm") << QStringLiteral("a.htm") << true;
    QTest::newRow("b.html") << QStringLiteral("b.html") << true;
    QTest::newRow("upper case") << QStringLiteral("C.HTM") << true;
    QTest::newRow("two dots") << QStringLiteral("x.y.htm") << true;
    QTest::newRow("any fifth letter") << QStringLiteral("d.htmx") << true;
    QTest::newRow("a Cyrillic fifth letter") << QStringLiteral("d.htmж") << true;
    QTest::newRow("an emoji is one character") << QString::fromUcs4(U"d.htm\U0001F600") << true;
    QTest::newRow("nothing before the dot") << QStringLiteral(".htm") << true;
    QTest::newRow("too short") << QStringLiteral("e.ht") << false;
    QTest::newRow("backup") << QStringLiteral("g.htm.bak") << false;
    QTest::newRow("two more letters") << QStringLiteral("f.htmls") << false;
    QTest::newRow("no dot") << QStringLiteral("xhtml") << false;
}

void TestFileSearch::matchesThePageMask()
{
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(matchesWildcard(name, QStringLiteral("*.htm?")), matches);
}

void TestFileSearch::findsFilesAndFoldersOnly()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "a");
    folder.write(QStringLiteral(".hidden.html"), "h");
    folder.write(QStringLiteral("unreadable.htm"), "u");
    QVERIFY(::chmod(encodeFileName(folder.path(QStringLiteral("unreadable.htm"))).constData(), 0) ==
            0);
    folder.write(QStringLiteral("notes.txt"), "n");
    folder.makeFolder(QStringLiteral("pics.html"));
    QVERIFY(::symlink("a.htm",
                      encodeFileName(folder.path(QStringLiteral("link.htm"))).constData()) == 0);
    QVERIFY(::mkfifo(encodeFileName(folder.path(QStringLiteral("pipe.htm"))).constData(), 0644) ==
            0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = encodeFileName(folder.path(QStringLiteral("sock.htm")));
    if (socketPath.size() < qsizetype(sizeof address.sun_path)) {
        qstrcpy(address.sun_path, socketPath.constData());
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    }
    ::close(listener);

    QStringList found = findFiles(folder.path(QStringLiteral("*.htm?")));
    found.sort();
    QCOMPARE(found, (QStringList{QStringLiteral(".hidden.html"), QStringLiteral("a.htm"),
                                 QStringLiteral("pics.html"), QStringLiteral("unreadable.htm")}));
}

void TestFileSearch::findsNamesThatAreNotUtf8()
{
    const TestFolder folder;
    const QString name = decodeFileName("\xd2\xe5\xec\xe0 \"#%.htm");
    folder.write(name, "page");
    const QStringList found = findFiles(folder.path() + QStringLiteral("//*.htm?"));
    QCOMPARE(found, QStringList{name});
    QCOMPARE(TestFolder::read(folder.path(found.first())), QByteArray("page"));
}

void TestFileSearch::findsNothingInAMissingFolder()
{
    const TestFolder folder;
    QVERIFY(findFiles(folder.path(QStringLiteral("missing/*.htm?"))).isEmpty());
    folder.write(QStringLiteral("file.htm"), "x");
    QVERIFY(findFiles(folder.path(QStringLiteral("file.htm/*.htm?"))).isEmpty());
}

QTEST_APPLESS_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
