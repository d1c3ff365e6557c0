#include "TestFolder.h"
#include "platform/FileSearch.h"

#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// The search among what only POSIX systems have: fifos, sockets, symbolic
// links, modes, and names that are bytes.

namespace {

const QString pageMask = QStringLiteral("*.htm?");

QStringList sortedFinds(const QString& folder)
{
    std::optional<QStringList> found = findFiles(folder, pageMask);
    if (!found) {
        QTest::qFail("the search broke off", __FILE__, __LINE__);
        return {QStringLiteral("<broke off>")};
    }
    found->sort();
    return *found;
}

} // namespace

class TestFileSearchPosix : public QObject {
    Q_OBJECT

private slots:
    void findsFilesAndFoldersOnly();
    void findsNamesThatAreNotUtf8();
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

QTEST_APPLESS_MAIN(TestFileSearchPosix)
#include "tst_filesearchposix.moc"
