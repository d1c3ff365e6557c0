// A page saved again: with the newest-save rule, the archive keeps the later
// save, the other one or a repeat goes to the system's trash, and the undo
// brings every file back; on both systems, with the archive beside the pages.
// Under Wine the trash takes no file, and each row checks that nothing moves
// and the log says why.

#include "NewestSaveCases.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>

using namespace newestsave;

namespace {

// Qt's move to the trash on Windows is the shell's IFileOperation, which
// Wine (8 and 10) has only as a stub that moves nothing: there the rows check that
// nothing moves and the log says why. A Wine or a Windows whose Recycle Bin
// takes files gets the full rows. On Linux a trash that refuses is a fault of
// the test's set-up, never a reason to check less.
constexpr bool trashMayRefuse = PAGES_SYSTEM_TRASH_MAY_REFUSE;

} // namespace

class TestNewestSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsTheNewestSave_data();
    void keepsTheNewestSave();
    void undoKeepsWhatChanged();
    void undoTakesBackWhatTheTrashRenamed();
    void refusalsComeBeforeTheRule_data();
    void refusalsComeBeforeTheRule();
    void ruleUnticked();
    void aTrashThatSaidNotWhereIsLeftToTheUser();
    void aTakenNameKeepsThePartInTheTrash();
    void onlyTheSaveWeighedGoes_data();
    void onlyTheSaveWeighedGoes();

private:
    // Every folder's trash: the home trash under the test's data folder.
    QString trashOf(const QString&) const { return m_home + QStringLiteral("/Trash"); }
    QString m_home;
    bool m_trashTakesFiles = false;
};

void TestNewestSave::initTestCase()
{
    m_home = testDataHome();
    // What an earlier run left in the test's trash would rename this run's
    // entries there.
    if (QFileInfo::exists(trashOf(m_home)))
        testfiles::removeTree(trashOf(m_home));
    m_trashTakesFiles = systemTrashTakesFiles();
    if (!trashMayRefuse)
        QVERIFY2(m_trashTakesFiles, "the freedesktop trash under XDG_DATA_HOME took no file");
    // Off the home's volume the freedesktop trash is that volume's own,
    // which is posix/'s to test. Wine's Recycle Bin would be the home trash
    // for every drive.
    if (m_trashTakesFiles && QStorageInfo(QDir::tempPath()) != QStorageInfo(m_home))
        QSKIP("the temporary folder is not on the test's data folder's volume");
}

void TestNewestSave::keepsTheNewestSave_data()
{
    addColumns();
    addRows();
}

void TestNewestSave::keepsTheNewestSave()
{
    fileAndPutBack(
        QString(), [this](const QString& folder) { return trashOf(folder); }, m_trashTakesFiles);
}

void TestNewestSave::undoKeepsWhatChanged()
{
    if (!m_trashTakesFiles)
        QSKIP("the system's trash takes no file");
    // A newer save that changed in the archive since stays, and so does the
    // older one in the trash, whose place it holds.
    const TestFolder source;
    const TestFolder archive;
    writeSave(source, savedName, {"new", {}, newerTime});
    writeSave(archive, number, {"old", {}, olderTime});
    const QStringList trashBefore = trashContents(trashOf(archive.path()));
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    const PageAnalysis analysis =
        AnalysePage(PlanPageFiling(choice), savedName, [](const QString&) {});
    QVERIFY(analysis.filed);
    archive.write(number, "edited since");
    QStringList undoLog;
    const FilingUndo undo = PutFilingBack(
        FilingRecord{source.path(), {*analysis.filed}},
        [&undoLog](const QString& line) { undoLog << line; },
        [](qsizetype, qsizetype) { return true; });
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(undoLog, QStringList{QStringLiteral("не возвращено: ") + archive.path(number) +
                                  QStringLiteral(": страница изменилась после переноса")});
    QStringList added = trashContents(trashOf(archive.path()));
    for (const QString& before : trashBefore)
        added.removeOne(before);
    const FiledMove& older = analysis.filed->moves.back();
    QVERIFY(older.inTrash);
    QCOMPARE(added, QStringList{QStringLiteral("trash/") + QFileInfo(older.filedPath).fileName() +
                                QStringLiteral("=old")});
    // Emptied by hand, so that the next case finds a clean trash.
    QVERIFY(QFile::remove(archive.path(number)));
    QCOMPARE(takeOutOfTrash({analysis.filed->moves.back()}), QStringList());
}

void TestNewestSave::undoTakesBackWhatTheTrashRenamed()
{
    if (!m_trashTakesFiles)
        QSKIP("the system's trash takes no file");
    // The trash holds other files of the same names: it names these others,
    // and the undo finds them by the names it gave.
    const TestFolder others;
    others.write(number, "another 2296");
    others.makeFolder(folderName);
    QStringList othersInTrash(2);
    QVERIFY(QFile::moveToTrash(others.path(number), &othersInTrash[0]));
    QVERIFY(QFile::moveToTrash(others.path(folderName), &othersInTrash[1]));
    // The others leave the test's trash at the end, as if emptied.
    const auto emptied = qScopeGuard([&othersInTrash] {
        for (const QString& entry : std::as_const(othersInTrash)) {
            testfiles::removeTree(entry);
            forgetTrashEntry(entry);
        }
    });
    const QString trash = trashOf(others.path());
    const QStringList trashBefore = trashContents(trash);

    const TestFolder source;
    const TestFolder archive;
    writeSave(source, savedName, {"new", "new-pic", newerTime});
    writeSave(archive, number, {"old", "old-pic", olderTime});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    const PageAnalysis analysis =
        AnalysePage(PlanPageFiling(choice), savedName, [](const QString&) {});
    QVERIFY(analysis.filed);
    QCOMPARE(analysis.filed->moves.size(), std::size_t(4));
    for (const FiledMove& move :
         std::vector(analysis.filed->moves.begin() + 2, analysis.filed->moves.end())) {
        QVERIFY(move.inTrash);
        QVERIFY2(QFileInfo(move.filedPath).fileName() != QFileInfo(move.originalPath).fileName(),
                 qPrintable(move.filedPath));
    }
    QStringList undoLog;
    const FilingUndo undo = PutFilingBack(
        FilingRecord{source.path(), {*analysis.filed}},
        [&undoLog](const QString& line) { undoLog << line; },
        [](qsizetype, qsizetype) { return true; });
    QVERIFY2(undo.returned == 1, qPrintable(undoLog.join(u'\n')));
    QCOMPARE(tagOf(archive.path(number)), QStringLiteral("old"));
    QCOMPARE(archive.contents(folderName + QStringLiteral("/pic.png")), QByteArray("old-pic"));
    QCOMPARE(tagOf(source.path(savedName)), QStringLiteral("new"));
    QCOMPARE(trashContents(trash), trashBefore);
}

void TestNewestSave::refusalsComeBeforeTheRule_data()
{
    addRefusalColumns();
    QTest::newRow("a folder another page needs")
        << QByteArray("2296.htm") << true
        << QStringLiteral("moving FAILED: папка Тема - Форум_files нужна и странице Другая.htm");
}

void TestNewestSave::refusalsComeBeforeTheRule()
{
    refusalComesBeforeTheRule([this](const QString& folder) { return trashOf(folder); });
}

void TestNewestSave::ruleUnticked()
{
    // Without the rule a number taken in the archive refuses the move, as
    // before, and nothing goes to the trash.
    const TestFolder source;
    const TestFolder archive;
    writeSave(source, savedName, {"new", {}, newerTime});
    writeSave(archive, number, {"old", {}, olderTime});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    const QStringList trashBefore = trashContents(trashOf(archive.path()));
    QStringList log;
    const PageAnalysis analysis = AnalysePage(PlanPageFiling(choice), savedName,
                                              [&log](const QString& line) { log << line; });
    QVERIFY(!analysis.moved);
    QCOMPARE(log.last(), QStringLiteral("moving FAILED: в архиве уже есть 2296.htm, другой файл"));
    QCOMPARE(tagOf(archive.path(number)), QStringLiteral("old"));
    QCOMPARE(trashContents(trashOf(archive.path())), trashBefore);
}

// Windows may put a file into the Recycle Bin without saying where: taking
// it back must neither move some other path nor claim it came back.
void TestNewestSave::aTrashThatSaidNotWhereIsLeftToTheUser()
{
    const TestFolder archive;
    FiledMove went{archive.path(number), QString(), QByteArray("fingerprint"), false, true};
    QCOMPARE(takeOutOfTrash({went}),
             QStringList{QStringLiteral("осталось в корзине: 2296.htm (система не сказала где), "
                                        "верните его оттуда сами")});
    QVERIFY(!QFileInfo::exists(archive.path(number)));
}

// A part whose old name was taken meanwhile stays where the trash put it;
// the words fit the source folder and the archive alike.
void TestNewestSave::aTakenNameKeepsThePartInTheTrash()
{
    const TestFolder trash;
    const TestFolder source;
    trash.write(number, "the save");
    source.write(number, "another file");
    const FiledMove went{source.path(number), trash.path(number), QByteArray("fingerprint"), false,
                         true};
    QCOMPARE(takeOutOfTrash({went}),
             QStringList{QStringLiteral("осталось в корзине: ") + trash.path(number) +
                         QStringLiteral(": в каталоге уже есть 2296.htm")});
    QCOMPARE(trash.contents(number), QByteArray("the save"));
    QCOMPARE(source.contents(number), QByteArray("another file"));
}

// What another program does to a save the rule sends to the trash, after it
// was weighed.
enum class Meddling {
    None,
    WrittenSinceWeighed, // before the trash step began
    HeldForWriting,      // open for writing, as a browser still saving it
    ReplacedOnItsWay,    // another file renamed over it as it goes
    WriterOnItsWay,      // opened for writing as it goes
};
Q_DECLARE_METATYPE(Meddling)

void TestNewestSave::onlyTheSaveWeighedGoes_data()
{
    QTest::addColumn<Meddling>("meddling");
    QTest::newRow("as weighed") << Meddling::None;
    QTest::newRow("written since it was weighed") << Meddling::WrittenSinceWeighed;
    QTest::newRow("held open for writing") << Meddling::HeldForWriting;
    QTest::newRow("another file renamed over it on its way") << Meddling::ReplacedOnItsWay;
    QTest::newRow("a writer coming on its way") << Meddling::WriterOnItsWay;
}

// The save the rule weighed, and no other, goes; what another program wrote
// or put there stays at the name, and nothing is left in the trash.
void TestNewestSave::onlyTheSaveWeighedGoes()
{
    QFETCH(Meddling, meddling);
    if (!m_trashTakesFiles)
        QSKIP("the system's trash takes no file");
    if (meddling == Meddling::WriterOnItsWay && QSysInfo::productType() == QLatin1String("windows"))
        QSKIP("on Windows the save is held without write sharing: no writer can come");
    const TestFolder archive;
    archive.write(number, "old");
    const QString path = archive.path(number);
    const QDateTime weighed = QFileInfo(path).lastModified().toUTC();
    if (meddling == Meddling::WrittenSinceWeighed) {
        archive.write(number, "written since");
        setTime(path, weighed.addSecs(60));
    }
    QFile held(path);
    if (meddling == Meddling::HeldForWriting)
        QVERIFY(held.open(QIODevice::Append));
    QProcess writer;
    const MoveStepFaults meddle([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::MoveToTrash)
            return std::error_code();
        if (meddling == Meddling::ReplacedOnItsWay) {
            archive.write(QStringLiteral("theirs.tmp"), "theirs");
            QFile::remove(path);
            QFile::rename(archive.path(QStringLiteral("theirs.tmp")), path);
        } else if (meddling == Meddling::WriterOnItsWay) {
            writer.start(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("printf theirs >>\"$1\""),
                          QStringLiteral("sh"), path});
            if (writer.waitForStarted())
                QTest::qWait(300); // long enough to reach its open and wait on the lease
        }
        return std::error_code();
    });
    const QStringList trashBefore = trashContents(trashOf(path));
    const TrashedSave trashed = putInTrash({path, std::nullopt, {}, weighed});
    held.close();
    if (meddling == Meddling::WriterOnItsWay)
        QVERIFY(writer.waitForFinished(60000));
    if (meddling == Meddling::None) {
        QVERIFY(!trashed.failure);
        QVERIFY(!archive.exists(number));
        QVERIFY(takeOutOfTrash(trashed.moves).isEmpty());
        return;
    }
    QVERIFY(trashed.failure);
    QCOMPARE(trashed.notes, QStringList());
    QCOMPARE(trashContents(trashOf(path)), trashBefore);
    const QByteArray expected = meddling == Meddling::ReplacedOnItsWay      ? "theirs"
                                : meddling == Meddling::WriterOnItsWay      ? "oldtheirs"
                                : meddling == Meddling::WrittenSinceWeighed ? "written since"
                                                                            : "old";
    QCOMPARE(archive.contents(number), expected);
}

QTEST_APPLESS_MAIN(TestNewestSave)
#include "tst_newestsave.moc"
