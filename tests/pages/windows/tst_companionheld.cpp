// A companion folder whose picture another program holds open, as a viewer
// does: with delete sharing, without write sharing.

#include "SecondVolume.h"
#include "TestFolder.h"
#include "pages/FilingRefusal.h"
#include "pages/PageAnalysis.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <memory>
#include <windows.h>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The file held open as another program would hold it; empty when it
// cannot be.
Handle holdOpen(const QString& path, DWORD access, DWORD sharing)
{
    const HANDLE handle = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                        access, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Every file and folder below folder, as "label/path".
QStringList everything(const QString& label, const QString& folder)
{
    QStringList found;
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        found << label + QLatin1Char('/') + QDir(folder).relativeFilePath(entries.next());
    found.sort();
    return found;
}

const QByteArray pageBytes("<html><title>Topic</title>\n"
                           "<a href=\"/cgi-bin/forum/forum9.cgi?read=1\">x</a>\n"
                           "<img src=\"pics_files/a.png\">\n"
                           "<!---end---><!--- 101.htm --->\n</html>");

} // namespace

Q_DECLARE_METATYPE(DWORD)

class TestCompanionHeld : public QObject {
    Q_OBJECT

private slots:
    void aHeldPictureKeepsThePairWhole_data();
    void aHeldPictureKeepsThePairWhole();
};

void TestCompanionHeld::aHeldPictureKeepsThePairWhole_data()
{
    QTest::addColumn<QString>("held"); // below the folder
    QTest::addColumn<DWORD>("sharing");
    QTest::addColumn<bool>("rename");
    // A viewer: its picture could be deleted, but its name would stay.
    QTest::newRow("a picture a viewer holds")
        << QStringLiteral("b.png") << DWORD(FILE_SHARE_READ | FILE_SHARE_DELETE) << false;
    // Refused before the rename: the page keeps its saved name, and with it
    // its folder.
    QTest::newRow("a picture a viewer holds, the page to be renamed")
        << QStringLiteral("b.png") << DWORD(FILE_SHARE_READ | FILE_SHARE_DELETE) << true;
    QTest::newRow("a picture below, held")
        << QStringLiteral("sub/c.png") << DWORD(FILE_SHARE_READ | FILE_SHARE_DELETE) << false;
    // Its move could not even open it.
    QTest::newRow("a picture held without delete sharing")
        << QStringLiteral("a.png") << DWORD(FILE_SHARE_READ) << false;
}

void TestCompanionHeld::aHeldPictureKeepsThePairWhole()
{
    QFETCH(QString, held);
    QFETCH(DWORD, sharing);
    QFETCH(bool, rename);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source;
    const TestFolder destination(volume);
    source.write(QStringLiteral("pics.htm"), pageBytes);
    source.makeFolder(QStringLiteral("pics_files"));
    source.write(QStringLiteral("pics_files/a.png"), "a picture");
    source.write(QStringLiteral("pics_files/b.png"), "another picture");
    source.makeFolder(QStringLiteral("pics_files/sub"));
    source.write(QStringLiteral("pics_files/sub/c.png"), "a third");
    const QStringList before = everything(QStringLiteral("src"), source.path());
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.renameToDigitalName = rename;
    choice.destinationFolder = destination.path();
    QStringList log;
    {
        const Handle viewer =
            holdOpen(source.path(QStringLiteral("pics_files/") + held), GENERIC_READ, sharing);
        QVERIFY(viewer);
        (void)AnalysePage(PlanPageFiling(choice), QStringLiteral("pics.htm"),
                          [&log](const QString& line) { log << line; });
    }
    const QString refused = QStringLiteral("moving FAILED: в папке pics_files файл ") + held +
                            QStringLiteral(" открыт другой программой");
    const QStringList said = rename ? QStringList{refused, nameKeptLine} : QStringList{refused};
    QCOMPARE(log.mid(log.size() - said.size()), said);
    // Refused before anything went: nothing of it in the archive, nothing
    // missing at the source.
    QCOMPARE(everything(QStringLiteral("src"), source.path()), before);
    QCOMPARE(everything(QStringLiteral("dst"), destination.path()), QStringList());
}

QTEST_APPLESS_MAIN(TestCompanionHeld)
#include "tst_companionheld.moc"
