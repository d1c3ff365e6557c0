/*
 * Runs replaceFile while a hook on its steps renames the target folder and makes an empty one at
 * the old name. Each data row picks the step at which the swap happens, whether an old file
 * exists, and whether publishing and exchanging are refused at first. The test then lists both
 * folders: the new bytes must be in the renamed one and nothing in the newcomer.
 */
#include "TestFolder.h"
#include "platform/FileReplace.h"
#include "platform/MoveSteps.h"

#include <QDir>
#include <QTest>

#include <cstdio>
#include <system_error>

// The replace holds its folder open from its first step: another program
// that renames the folder meanwhile, and makes a new one at its old name,
// leaves the replace acting in the folder it began in.

namespace {

const QString name = QStringLiteral("index.html");
const QByteArray oldBytes = "<html>old</html>";
const QByteArray newBytes = "<html>new</html>";

QStringList everythingIn(const QString& folder)
{
    // Hidden and System entries count too, so a leftover dot file or dangling link cannot slip
    // past the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

Q_DECLARE_METATYPE(MoveStep)

class TestFileReplacePosix : public QObject {
    Q_OBJECT

private slots:
    void actsInItsFolderWhenRenamedMeanwhile_data();
    void actsInItsFolderWhenRenamedMeanwhile();
};

void TestFileReplacePosix::actsInItsFolderWhenRenamedMeanwhile_data()
{
    QTest::addColumn<bool>("oldFile");        // something stands at the name before
    QTest::addColumn<bool>("cannotExchange"); // the replace sets what stands aside
    QTest::addColumn<MoveStep>("renamedAt");

    QTest::newRow("before the draft takes the free name")
        << false << false << MoveStep::PublishDraft;
    QTest::newRow("before the exchange") << true << false << MoveStep::ExchangeDraft;
    QTest::newRow("before what was displaced is removed")
        << true << false << MoveStep::RemoveDisplaced;
    QTest::newRow("set aside: before what stands is set aside")
        << true << true << MoveStep::SetAside;
    QTest::newRow("set aside: before what was set aside is judged")
        << true << true << MoveStep::CheckDisplaced;
}

void TestFileReplacePosix::actsInItsFolderWhenRenamedMeanwhile()
{
    QFETCH(bool, oldFile);
    QFETCH(bool, cannotExchange);
    QFETCH(MoveStep, renamedAt);
    const TestFolder scratch;
    scratch.makeFolder(QStringLiteral("pages"));
    const QString folder = scratch.path(QStringLiteral("pages"));
    const QString moved = scratch.path(QStringLiteral("moved"));
    if (oldFile)
        scratch.write(QStringLiteral("pages/") + name, oldBytes);
    bool renamed = false;
    bool setAside = false;
    // The hook runs inside replaceFile; an error code it returns stands for a failure of that
    // step, an empty one lets the step go on.
    const MoveStepFaults theirRename([&](MoveStep step, const NewNamePaths&) {
        setAside = setAside || step == MoveStep::SetAside;
        // The flag keeps the swap to one time, even if the step comes again.
        if (step == renamedAt && !renamed) {
            renamed = true;
            if (std::rename(encodeFileName(folder).constData(),
                            encodeFileName(moved).constData()) != 0)
                throw TestSetupError(QStringLiteral("cannot rename ") + folder);
            testfiles::makeFolder(folder);
        }
        // Refusal ends once SetAside is seen, so a later PublishDraft can succeed; in the
        // set-aside rows this pushes the replace off the exchange path.
        if (cannotExchange && !setAside &&
            (step == MoveStep::PublishDraft || step == MoveStep::ExchangeDraft))
            return std::make_error_code(std::errc::invalid_argument);
        return std::error_code();
    });

    const std::error_code replaced = replaceFile(folder, name, newBytes);

    QVERIFY(renamed);
    QCOMPARE(replaced, std::error_code());
    // Exactly one entry also proves that no draft or displaced file stays behind.
    QCOMPARE(everythingIn(moved), QStringList{name});
    QCOMPARE(testfiles::read(composePath(moved, name)), newBytes);
    QCOMPARE(everythingIn(folder), QStringList());
}

QTEST_APPLESS_MAIN(TestFileReplacePosix)
#include "tst_filereplaceposix.moc"
