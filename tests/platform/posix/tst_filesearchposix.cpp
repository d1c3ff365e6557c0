#include "SortedFinds.h"
#include "TestFolder.h"
#include "platform/FileSearch.h"

#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// The search among what only POSIX systems have: fifos, sockets, symbolic
// links, modes, names that are bytes, and a file system whose own order is
// not NTFS's, so that the search puts names in it.

class TestFileSearchPosix : public QObject {
    Q_OBJECT

private slots:
    void findsFilesAndFoldersOnly();
    void findsNamesThatAreNotUtf8();
    void deliversNamesAsNtfsOrdersThem_data();
    void deliversNamesAsNtfsOrdersThem();
    void deliversAFolderInNameOrder();
};

void TestFileSearchPosix::findsFilesAndFoldersOnly()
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

    QCOMPARE(sortedFinds(folder.path()),
             (QStringList{QStringLiteral(".hidden.html"), QStringLiteral("a.htm"),
                          QStringLiteral("pics.html"), QStringLiteral("unreadable.htm")}));
}

void TestFileSearchPosix::findsNamesThatAreNotUtf8()
{
    const TestFolder folder;
    const QString name = decodeFileName("\xd2\xe5\xec\xe0 \"#%.htm");
    folder.write(name, "page");
    const QStringList found = sortedFinds(folder.path());
    QCOMPARE(found, QStringList{name});
    QCOMPARE(TestFolder::read(folder.path(found.first())), QByteArray("page"));
}

void TestFileSearchPosix::deliversNamesAsNtfsOrdersThem_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const auto pair = [](const char* row, const QString& first, const QString& second) {
        QTest::newRow(row) << first << second;
    };
    pair("case is ignored", QStringLiteral("a.htm"), QStringLiteral("B.htm"));
    pair("a tie in case goes by the units", QStringLiteral("A.htm"), QStringLiteral("a.htm"));
    pair("letters compare upper-cased", QStringLiteral("b.htm"), QStringLiteral("_b.htm"));
    pair("digits are not numbers", QStringLiteral("10.htm"), QStringLiteral("9.htm"));
    pair("a shorter name first", QStringLiteral("ab.htm"), QStringLiteral("ab1.htm"));
    pair("Latin before Cyrillic", QStringLiteral("z.htm"), QStringLiteral("а.htm"));
    pair("Cyrillic case is ignored", QStringLiteral("б.htm"), QStringLiteral("В.htm"));
    pair("Ё comes before А", QStringLiteral("ё.htm"), QStringLiteral("А.htm"));
    // U+1F600 is D83D DE00 in UTF-16: before U+FF21, though it is the
    // larger code point.
    pair("a surrogate pair by its units", QString::fromUcs4(U"\U0001F600.htm"),
         QStringLiteral("Ａ.htm"));
}

void TestFileSearchPosix::deliversNamesAsNtfsOrdersThem()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Made in both orders, so neither the order of making nor its reverse
    // passes for the right one.
    for (const bool firstMadeFirst : {true, false}) {
        const TestFolder folder;
        folder.write(firstMadeFirst ? first : second, "page");
        folder.write(firstMadeFirst ? second : first, "page");
        QCOMPARE(findFiles(folder.path(), pageMask), std::optional(QStringList{first, second}));
    }
}

void TestFileSearchPosix::deliversAFolderInNameOrder()
{
    // More names than a hash order would give in order by chance.
    const QStringList ordered{QStringLiteral("001.htm"),
                              QStringLiteral("1.HTM"),
                              QStringLiteral("100.htm"),
                              QStringLiteral("2.html"),
                              QStringLiteral("Alpha.htm"),
                              QStringLiteral("alpha.htm"),
                              QStringLiteral("beta.htm"),
                              QStringLiteral("Gamma.htm"),
                              QStringLiteral("_x.htm"),
                              QStringLiteral("ёлка.htm"),
                              QStringLiteral("Арбуз.htm"),
                              QStringLiteral("арбуз.htm"),
                              QStringLiteral("Дыня.htm"),
                              QStringLiteral("яблоко.htm"),
                              QString::fromUcs4(U"\U0001F600.htm")};
    const TestFolder folder;
    for (const qsizetype at : {7, 2, 12, 0, 9, 14, 4, 11, 1, 13, 6, 3, 10, 8, 5})
        folder.write(ordered[at], "page");
    QCOMPARE(findFiles(folder.path(), pageMask), std::optional(ordered));
}

QTEST_APPLESS_MAIN(TestFileSearchPosix)
#include "tst_filesearchposix.moc"
