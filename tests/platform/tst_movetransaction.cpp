#include "SecondVolume.h"
#include "TestFolder.h"
#include "platform/ErrorText.h"
#include "platform/FileMove.h"
#include "platform/MoveSteps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <functional>

// The move onto another volume, step by step, the same rows on every system.

namespace {

const QByteArray theirs("another program's own file, saved just now\r\n");

// Two blocks of the copy's, so that a fault can land between them.
QByteArray pageOfTwoBlocks()
{
    QByteArray page = "<html><body>";
    while (page.size() < (1 << 20) + 50000)
        page += "<p>message " + QByteArray::number(page.size()) + "</p>\r\n";
    return page + "</body></html>";
}

QString messageOf(const std::error_code& error)
{
    return errorText(error);
}

// Saves bytes under a name as an editor does: a draft, then a rename over
// whatever stands there.
void saveOver(const QString& path, const QByteArray& bytes)
{
    const QString draft = path + QStringLiteral(".draft");
    testfiles::writeFile(draft, bytes);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(draft.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error)
        throw TestSetupError(QStringLiteral("cannot save over ") + path + QStringLiteral(": ") +
                             messageOf(error));
}

// A page in a source folder, to be moved into a folder on another volume.
class MoveScene {
public:
    explicit MoveScene(const QString& volume) : m_destination(volume), m_page(pageOfTwoBlocks())
    {
        m_source.write(QStringLiteral("a.htm"), m_page);
        // Saved an hour ago unless a case says otherwise: where no lease
        // shows a writer, a page written moments ago stays.
        setWritten(QDateTime::currentDateTimeUtc().addSecs(-3600));
    }

    QString from() const { return m_source.path(QStringLiteral("a.htm")); }
    QString to() const { return m_destination.path(QStringLiteral("1.htm")); }

    void setWritten(const QDateTime& time) const
    {
        QFile page(from());
        if (!page.open(QIODevice::ReadWrite) ||
            !page.setFileTime(time, QFileDevice::FileModificationTime))
            throw TestSetupError(QStringLiteral("cannot date the page: ") + page.errorString());
    }

    // Moves the page with fault() asked before every step, and hands back
    // the steps taken, new names left out.
    std::error_code move(const std::function<std::error_code(MoveStep)>& fault,
                         QList<MoveStep>* steps = nullptr) const
    {
        const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
            if (step == MoveStep::NewName)
                return std::error_code();
            if (steps)
                steps->append(step);
            return fault(step);
        });
        return moveFile(from(), to());
    }

    // Both folders as "src/name what" or "dst/name what", hidden names with
    // their random end as XXXXXX.
    QStringList layout() const
    {
        static const QRegularExpression random(QStringLiteral("-[A-Za-z0-9]{6}$"));
        QStringList files;
        for (const auto& [label, folder] : {std::pair(QStringLiteral("src/"), &m_source),
                                            std::pair(QStringLiteral("dst/"), &m_destination)}) {
            for (QString name :
                 QDir(folder->path())
                     .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
                const QByteArray bytes = folder->contents(name);
                const QString what = bytes == m_page   ? QStringLiteral("page")
                                     : bytes == theirs ? QStringLiteral("theirs")
                                                       : QStringLiteral("<unknown bytes>");
                files << label + name.replace(random, QStringLiteral("-XXXXXX")) +
                             QLatin1Char(' ') + what;
            }
        }
        files.sort();
        return files;
    }

    // The warning a failed step gives, whole.
    QString failure(MoveStep step, const std::error_code& error) const
    {
        return QStringLiteral("Moving %1 to %2 failed: cannot %3: %4")
            .arg(from(), to(), QLatin1String(describe(step)), messageOf(error));
    }

    // The start of the warning about what a step after the failure left.
    QRegularExpression leftOver(MoveStep step) const
    {
        return QRegularExpression(
            QLatin1Char('^') +
            QRegularExpression::escape(QStringLiteral("Moving %1 to %2: cannot %3: ")
                                           .arg(from(), to(), QLatin1String(describe(step)))));
    }

private:
    const TestFolder m_source;
    const TestFolder m_destination;
    const QByteArray m_page;
};

const QString kept = QStringLiteral("src/a.htm page");
const QString moved = QStringLiteral("dst/1.htm page");
const std::error_code injected = std::make_error_code(std::errc::io_error);

} // namespace

Q_DECLARE_METATYPE(MoveStep)

class TestMoveTransaction : public QObject {
    Q_OBJECT

private slots:
    void takesTheSameStepsInOrder();
    void failsWholeAtEveryStep_data();
    void failsWholeAtEveryStep();
    void undoingThatFailsLeavesThePageTwice_data();
    void undoingThatFailsLeavesThePageTwice();
    void neverDeletesTheSourceOfACopySavedOver_data();
    void neverDeletesTheSourceOfACopySavedOver();
    void holdsTheSourceWhileItWithdrawsTheCopy();
    void withoutALeaseLeavesAFreshPage_data();
    void withoutALeaseLeavesAFreshPage();
};

// The copy is synced before it is put in place, and its folder after that,
// both before the source is claimed: a crash at any point leaves the page
// whole somewhere.
void TestMoveTransaction::takesTheSameStepsInOrder()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const MoveScene scene(volume);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QList<MoveStep> steps;
    QCOMPARE(scene.move([](MoveStep) { return std::error_code(); }, &steps), std::error_code());
    using enum MoveStep;
    QCOMPARE(steps,
             (QList<MoveStep>{
                 Rename,     OpenSource, LeaseSource,    CheckSourceFolder, CreateCopy,
                 WriteCopy,  WriteCopy,  KeepAttributes, KeepOwner,         KeepModeAndTimes,
                 SyncCopy,   SyncCopies, CheckCopy,      CloseCopy,         CheckSourceUnchanged,
                 Publish,    SyncTarget, LeaseSource,    ClaimSource,       CheckClaim,
                 DeleteClaim}));
    QCOMPARE(scene.layout(), QStringList{moved});
}

void TestMoveTransaction::failsWholeAtEveryStep_data()
{
    QTest::addColumn<MoveStep>("step");
    using enum MoveStep;
    for (const MoveStep step :
         {OpenSource, CheckSourceFolder, CreateCopy, WriteCopy, KeepModeAndTimes, SyncCopy,
          SyncCopies, CheckCopy, CloseCopy, CheckSourceUnchanged, Publish, SyncTarget, ClaimSource,
          CheckClaim, DeleteClaim})
        QTest::newRow(describe(step)) << step;
}

// Whichever step fails, the page stays whole under its own name, and
// nothing is left at the target, no hidden working copy either.
void TestMoveTransaction::failsWholeAtEveryStep()
{
    QFETCH(MoveStep, step);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const MoveScene scene(volume);
    QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(scene.failure(step, injected)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(scene.move([step](MoveStep at) { return at == step ? injected : std::error_code(); }),
             injected);
    QCOMPARE(scene.layout(), QStringList{kept});
}

void TestMoveTransaction::undoingThatFailsLeavesThePageTwice_data()
{
    QTest::addColumn<MoveStep>("failing");
    QTest::addColumn<MoveStep>("undoing");     // fails as well
    QTest::addColumn<QList<MoveStep>>("told"); // what the warnings name besides
    QTest::addColumn<QStringList>("files");
    using enum MoveStep;
    QTest::newRow("the unfinished copy cannot be discarded")
        << SyncCopy << DiscardCopy << QList<MoveStep>{DiscardCopy}
        << QStringList{kept, QStringLiteral("dst/.moving-1.htm-XXXXXX page")};
    QTest::newRow("the copy cannot be withdrawn")
        << SyncTarget << WithdrawCopy << QList<MoveStep>{WithdrawCopy} << QStringList{kept, moved};
    // Then the withdrawal finds no source under its name to prove.
    QTest::newRow("the source can neither be deleted nor put back")
        << DeleteClaim << PutBackSource << QList<MoveStep>{PutBackSource, WithdrawCopy}
        << QStringList{moved, QStringLiteral("src/.moving-a.htm-XXXXXX page")};
}

void TestMoveTransaction::undoingThatFailsLeavesThePageTwice()
{
    QFETCH(MoveStep, failing);
    QFETCH(MoveStep, undoing);
    QFETCH(QList<MoveStep>, told);
    QFETCH(QStringList, files);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const MoveScene scene(volume);
    for (const MoveStep step : told)
        QTest::ignoreMessage(QtWarningMsg, scene.leftOver(step));
    QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(scene.failure(failing, injected)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(scene.move([&](MoveStep at) {
        return at == failing || at == undoing ? injected : std::error_code();
    }),
             injected);
    files.sort();
    QCOMPARE(scene.layout(), files);
}

void TestMoveTransaction::neverDeletesTheSourceOfACopySavedOver_data()
{
    QTest::addColumn<MoveStep>("step"); // at which another program saves over the copy
    QTest::newRow("once the copy is in place") << MoveStep::SyncTarget;
    QTest::newRow("as the source is claimed") << MoveStep::ClaimSource;
    QTest::newRow("as the claim is checked") << MoveStep::CheckClaim;
}

// Another program saves its own file over the copy in place before the
// source goes: the page's bytes are then nowhere but in the source, which
// stays, and their file stays too.
void TestMoveTransaction::neverDeletesTheSourceOfACopySavedOver()
{
    QFETCH(MoveStep, step);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const MoveScene scene(volume);
    QTest::ignoreMessage(QtWarningMsg, scene.leftOver(MoveStep::WithdrawCopy));
    QTest::ignoreMessage(
        QtWarningMsg, qUtf8Printable(scene.failure(MoveStep::CheckClaim, MoveError::CopyReplaced)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(scene.move([&](MoveStep at) {
        if (at == step)
            saveOver(scene.to(), theirs);
        return std::error_code();
    }),
             std::error_code(MoveError::CopyReplaced));
    QCOMPARE(scene.layout(), (QStringList{QStringLiteral("dst/1.htm theirs"), kept}));
}

// While the copy is withdrawn, another program saves its own file under the
// source's name. The source, held under its claim's name from before it is
// proven until the copy is gone, is never what that rename replaces: it
// stays whole, under the claim's name, beside their file.
void TestMoveTransaction::holdsTheSourceWhileItWithdrawsTheCopy()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const MoveScene scene(volume);
    QTest::ignoreMessage(QtWarningMsg, scene.leftOver(MoveStep::PutBackSource));
    QTest::ignoreMessage(QtWarningMsg,
                         qUtf8Printable(scene.failure(MoveStep::SyncTarget, injected)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    bool saved = false;
    QCOMPARE(scene.move([&](MoveStep at) {
        if (at == MoveStep::SyncTarget)
            return injected;
        if (at == MoveStep::ProveSource) {
            saveOver(scene.from(), theirs);
            saved = true;
        }
        return std::error_code();
    }),
             injected);
    QVERIFY(saved);
    QCOMPARE(scene.layout(), (QStringList{QStringLiteral("src/.moving-a.htm-XXXXXX page"),
                                          QStringLiteral("src/a.htm theirs")}));
}

void TestMoveTransaction::withoutALeaseLeavesAFreshPage_data()
{
    QTest::addColumn<int>("age"); // seconds since the page was written
    QTest::addColumn<bool>("movesIt");
    QTest::newRow("written just now") << 0 << false;
    QTest::newRow("written a few seconds ago") << 3 << false;
    // A file server's clock may run ahead of this one's.
    QTest::newRow("written a few seconds ahead") << -3 << false;
    QTest::newRow("written a minute ago") << 60 << true;
}

// Where no lease would show another program writing the page (another
// user's page, a network or FUSE file system), a page that may still be
// being written stays whole where it is.
void TestMoveTransaction::withoutALeaseLeavesAFreshPage()
{
    QFETCH(int, age);
    QFETCH(bool, movesIt);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const MoveScene scene(volume);
    scene.setWritten(QDateTime::currentDateTimeUtc().addSecs(-age));
    const std::error_code expected =
        movesIt ? std::error_code() : std::error_code(MoveError::SourceMayBeWritten);
    if (!movesIt)
        QTest::ignoreMessage(QtWarningMsg,
                             qUtf8Printable(scene.failure(MoveStep::LeaseSource, expected)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(scene.move([](MoveStep at) {
        return at == MoveStep::LeaseSource
                   ? std::make_error_code(std::errc::operation_not_supported)
                   : std::error_code();
    }),
             expected);
    QCOMPARE(scene.layout(), QStringList{movesIt ? moved : kept});
}

QTEST_APPLESS_MAIN(TestMoveTransaction)
#include "tst_movetransaction.moc"
