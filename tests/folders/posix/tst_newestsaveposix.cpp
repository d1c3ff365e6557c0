// The newest-save rule where only POSIX shows it: the archive on another
// file system, whose own ".Trash-UID" takes the older save and is emptied of
// what the test put there, and a symbolic link at the number.

#include "NewestSaveCases.h"
#include "SecondVolume.h"

#include <QStorageInfo>

#include <memory>
#include <unistd.h>

using namespace newestsave;

namespace {

// The volume trash Qt uses for a folder off the home's file system.
QString volumeTrashOf(const QString& folder)
{
    return QStorageInfo(folder).rootPath() + QStringLiteral("/.Trash-") +
           QString::number(::getuid());
}

} // namespace

class TestNewestSavePosix : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsTheNewestSaveOnAnotherVolume_data();
    void keepsTheNewestSaveOnAnotherVolume();
    void linkAtTheNumberIsNoSave();
    void refusedNumberComesBeforeTheRule_data();
    void refusedNumberComesBeforeTheRule();
    void cleanupTestCase();

private:
    // The trash of a folder: the test's home trash, or its volume's.
    QString trashOf(const QString& folder) const;
    QString m_home;
    QString m_volumeTrash; // another volume's trash, where this test made it
};

void TestNewestSavePosix::initTestCase()
{
    m_home = testDataHome();
    // What an earlier run left in the test's trash would rename this run's
    // entries there.
    if (QFileInfo::exists(trashOf(m_home)))
        testfiles::removeTree(trashOf(m_home));
    if (const QString volume = secondVolume(); !volume.isEmpty())
        if (const QString trash = volumeTrashOf(volume); !QFileInfo::exists(trash))
            m_volumeTrash = trash;
}

void TestNewestSavePosix::cleanupTestCase()
{
    // Left only where every case took out what it put in.
    if (!m_volumeTrash.isEmpty() && trashContents(m_volumeTrash).isEmpty())
        for (const QString& sub : {QStringLiteral("/files"), QStringLiteral("/info"), QString()})
            QDir().rmdir(m_volumeTrash + sub);
}

QString TestNewestSavePosix::trashOf(const QString& folder) const
{
    if (QStorageInfo(folder) == QStorageInfo(m_home))
        return m_home + QStringLiteral("/Trash");
    return volumeTrashOf(folder);
}

void TestNewestSavePosix::keepsTheNewestSaveOnAnotherVolume_data()
{
    addColumns();
    const QString olderNumberLine = archiveOlderLine();
    QTest::newRow("newer in the source, archive on another volume")
        << newWithFolder << oldWithFolder << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine,
                       folderLine}
        << QStringList();
    QTest::newRow("newer in the archive on another volume")
        << oldWithFolder << newSave << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("trash/Тема - Форум.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{sourceOlderLine(), folderLine} << QStringList();
}

void TestNewestSavePosix::keepsTheNewestSaveOnAnotherVolume()
{
    const QString volume = secondVolume();
    if (volume.isEmpty())
        QSKIP("no folder on a second volume");
    fileAndPutBack(
        volume, [this](const QString& folder) { return trashOf(folder); }, true);
}

void TestNewestSavePosix::linkAtTheNumberIsNoSave()
{
    // A link at the number is weighed by no time of its own: it stays, as
    // does the page, and nothing goes to the trash.
    const TestFolder source;
    const TestFolder archive;
    const TestFolder elsewhere;
    writeSave(source, savedName, {"new", {}, newerTime});
    writeSave(elsewhere, number, {"old", {}, olderTime});
    QVERIFY(QFile::link(elsewhere.path(number), archive.path(number)));
    const QString trash = trashOf(archive.path());
    const QStringList trashBefore = trashContents(trash);
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    QStringList log;
    const PageAnalysis analysis = AnalysePage(PlanPageFiling(choice), savedName,
                                              [&log](const QString& line) { log << line; });
    QVERIFY(!analysis.moved);
    // Refused as before the rule, by what stands at the name.
    QCOMPARE(log.last(), QStringLiteral("moving FAILED: в архиве уже есть 2296.htm"));
    QVERIFY(QFileInfo(archive.path(number)).isSymLink());
    QCOMPARE(tagOf(source.path(savedName)), QStringLiteral("new"));
    QCOMPARE(trashContents(trash), trashBefore);
}

void TestNewestSavePosix::refusedNumberComesBeforeTheRule_data()
{
    // Only a system that lets a file have such a name can hold the repeat.
    addRefusalColumns();
    QTest::newRow("a name Windows cannot hold")
        << QByteArray("con.htm") << false
        << QStringLiteral("moving FAILED: имя «con.htm» не годится для файла");
}

void TestNewestSavePosix::refusedNumberComesBeforeTheRule()
{
    refusalComesBeforeTheRule([this](const QString& folder) { return trashOf(folder); });
}

QTEST_APPLESS_MAIN(TestNewestSavePosix)
#include "tst_newestsaveposix.moc"
