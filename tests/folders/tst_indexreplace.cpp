// The index's replace against another program that saves its own page as
// index.html at each moment between the replace's steps: that page is never
// replaced or lost, and no draft is left behind.

#include "FolderIndexTesting.h"
#include "TestFolder.h"
#include "folders/FolderIndex.h"
#include "folders/IndexRefresh.h"
#include "platform/ErrorText.h"
#include "platform/FileReplace.h"
#include "platform/MoveSteps.h"
#include "platform/PageFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

namespace {

enum class Save {
    ByRename, // written beside and renamed over the name, as most programs save
    InPlace,  // the file at the name opened, emptied and written
    // The old index, opened for writing before the replace began, emptied
    // and written through that handle: its bytes are never lost.
    ThroughAHeldFile,
};

enum class Start {
    Nothing,  // no index yet
    OldIndex, // an index this program wrote before
};

// A page that another program saves as index.html, the n-th of its saves.
QByteArray theirPage(int save)
{
    return "<html><title>their page " + QByteArray::number(save) + "</title></html>\r\n";
}

void saveAsIndex(const TestFolder& folder, const QByteArray& page, Save how, QFile& held)
{
    if (how == Save::ThroughAHeldFile) {
        if (!held.resize(0) || held.write(page) != page.size() || !held.flush())
            throw TestSetupError(QStringLiteral("cannot write through the held index"));
        return;
    }
    if (how == Save::InPlace) {
        folder.write(indexName, page);
        return;
    }
    folder.write(QStringLiteral("their-save.tmp"), page);
    std::filesystem::rename(
        std::filesystem::path(folder.path(QStringLiteral("their-save.tmp")).toStdWString()),
        std::filesystem::path(folder.path(indexName).toStdWString()));
}

QStringList everythingIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

const QByteArray page12345 = "<title>T</title>";

// The hidden names beside the pages: a draft, or what was set aside.
QStringList hiddenIn(const QString& folder)
{
    return everythingIn(folder).filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Whether the system swaps the draft with what stands at the name, or else
// sets that aside.
bool systemExchanges()
{
    const TestFolder folder;
    folder.write(QStringLiteral("x"), "old");
    bool setAside = false;
    const MoveStepFaults watch([&](MoveStep step, const NewNamePaths&) {
        setAside = setAside || step == MoveStep::SetAside;
        return std::error_code();
    });
    if (replaceFile(folder.path(), QStringLiteral("x"), "new"))
        throw TestSetupError(QStringLiteral("cannot replace a file"));
    return !setAside;
}

} // namespace

class TestIndexReplace : public QObject {
    Q_OBJECT

private slots:
    void keepsWhatAnotherProgramSaves_data();
    void keepsWhatAnotherProgramSaves();
    void takesTheNameWhereTheOldIndexGoesMeanwhile();
    void neverMovesAPageFoundBeforehand();
    void anIndexHeldForWritingIsToldSo_data();
    void anIndexHeldForWritingIsToldSo();
    void failingStepsLeaveTheNameAsItWas_data();
    void failingStepsLeaveTheNameAsItWas();
};

void TestIndexReplace::keepsWhatAnotherProgramSaves_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>("cannotExchange");         // the file system refuses the rename flags
    QTest::addColumn<QList<MoveStep>>("savesBefore"); // one save before each
    QTest::addColumn<Save>("how");
    QTest::addColumn<bool>("written"); // whether the replace goes through
    // What stood at the name and stays under a hidden name, named in the
    // log: where another program saved at the name meanwhile, nothing it
    // set aside is lost. Empty for nothing.
    QTest::addColumn<QByteArray>("kept");
    // The same where the system cannot swap and sets the old file aside
    // instead (Windows): what the other program saved before the swap is
    // then aside while its next save takes the empty name. The exchange
    // trades the two back and forth, tells the older by the file itself and
    // removes it, as that next save would have; what was set aside goes only
    // once the index holds the name or it is back, and neither happened, so
    // it stays aside, named in the log.
    QTest::addColumn<QByteArray>("keptWhereSetAside");

    using enum MoveStep;
    struct Case {
        const char* name;
        Start start;
        QList<MoveStep> savesBefore;
        bool written;
        QByteArray kept = {};
        QByteArray keptWhereSetAside = kept;
    };
    const Case cases[] = {
        {"where none was: before the draft takes the name", Start::Nothing, {PublishDraft}, false},
        {"before the swap", Start::OldIndex, {ExchangeDraft}, false},
        {"after the swap, before the check", Start::OldIndex, {CheckDisplaced}, true},
        {"after the check, before the old index goes", Start::OldIndex, {RemoveDisplaced}, true},
        {"before the swap and again before the swap back",
         Start::OldIndex,
         {ExchangeDraft, PutBackDisplaced},
         false,
         {},
         theirPage(1)},
        {"before the swap and again after the swap, before the check",
         Start::OldIndex,
         {ExchangeDraft, CheckDisplaced},
         false,
         {},
         theirPage(1)},
    };
    for (const Case& row : cases) {
        for (const Save how : {Save::ByRename, Save::InPlace}) {
            QTest::addRow("%s, %s", row.name, how == Save::ByRename ? "by rename" : "in place")
                << row.start << false << row.savesBefore << how << row.written << row.kept
                << row.keptWhereSetAside;
        }
    }
    // Two saves into the same files in place while one trade is undone
    // cannot be told apart by which file they went to, so only by rename.
    QTest::newRow("before the swap, before the swap back and before it is undone again")
        << Start::OldIndex << false
        << QList<MoveStep>{ExchangeDraft, PutBackDisplaced, PutBackDisplaced} << Save::ByRename
        << false << QByteArray() << QByteArray();
    // A program that holds the old index open for writing is seen before
    // anything of it may go: it stays at the name, written, and the index is
    // not taken for written.
    QTest::newRow("held open for writing, written before the swap")
        << Start::OldIndex << false << QList<MoveStep>{ExchangeDraft} << Save::ThroughAHeldFile
        << false << QByteArray() << QByteArray();
    QTest::newRow("set aside: held open for writing, written before it is set aside")
        << Start::OldIndex << true << QList<MoveStep>{SetAside} << Save::ThroughAHeldFile << false
        << QByteArray() << QByteArray();
    // Where the file system cannot swap, the old file is set aside instead.
    const Case asideCases[] = {
        {"set aside: before the old index is set aside", Start::OldIndex, {SetAside}, false},
        {"set aside: before the check", Start::OldIndex, {CheckDisplaced}, false, oldIndex},
        {"set aside: before the page is put back",
         Start::OldIndex,
         {SetAside, PutBackDisplaced},
         false,
         theirPage(1)},
        {"set aside: before it is set aside and again before the check",
         Start::OldIndex,
         {SetAside, CheckDisplaced},
         false,
         theirPage(1)},
        {"set aside: where none was, before the setting aside", Start::Nothing, {SetAside}, false},
        {"set aside: where none was, before the draft takes the name",
         Start::Nothing,
         {PublishDraft},
         false},
        {"set aside: before the draft takes the name",
         Start::OldIndex,
         {PublishDraft},
         false,
         oldIndex},
        // The name was empty only while the old index was judged; what was
        // set aside goes only while the index still holds the name.
        {"set aside: after the draft takes the name, before the old index goes",
         Start::OldIndex,
         {RemoveDisplaced},
         true,
         oldIndex},
    };
    for (const Case& row : asideCases) {
        for (const Save how : {Save::ByRename, Save::InPlace}) {
            QTest::addRow("%s, %s", row.name, how == Save::ByRename ? "by rename" : "in place")
                << row.start << true << row.savesBefore << how << row.written << row.kept
                << row.keptWhereSetAside;
        }
    }
}

void TestIndexReplace::keepsWhatAnotherProgramSaves()
{
    QFETCH(Start, start);
    QFETCH(bool, cannotExchange);
    QFETCH(QList<MoveStep>, savesBefore);
    QFETCH(Save, how);
    QFETCH(bool, written);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, keptWhereSetAside);
    // A replace goes through only where the save comes after a swap, and a
    // trade back is undone only after one, which a system that sets aside
    // instead never makes.
    const bool needsSwap = written || savesBefore.count(MoveStep::PutBackDisplaced) > 1;
    if (!cannotExchange && needsSwap && !systemExchanges())
        QSKIP("The system cannot swap two names; the rows that set aside stand for it");
    if (!cannotExchange && !systemExchanges())
        kept = keptWhereSetAside;
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), page12345);
    if (start == Start::OldIndex)
        folder.write(indexName, oldIndex);
    QFile held(folder.path(indexName));
    if (how == Save::ThroughAHeldFile && !held.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw TestSetupError(QStringLiteral("cannot hold the old index open"));
    int saves = 0;
    QList<MoveStep> seen;
    const MoveStepFaults theirSaves([&](MoveStep step, const NewNamePaths&) -> std::error_code {
        seen << step;
        if (cannotExchange && (step == MoveStep::PublishDraft || step == MoveStep::ExchangeDraft) &&
            !seen.contains(MoveStep::SetAside))
            return std::make_error_code(std::errc::invalid_argument);
        if (saves < savesBefore.size() && savesBefore[saves] == step)
            saveAsIndex(folder, theirPage(++saves), how, held);
        return {};
    });
    const bool heldOpen = how == Save::ThroughAHeldFile;
    // Nor is the held index refused as a page before the run, where the
    // system keeps a reader out of a file open for writing.
    if (heldOpen)
        QCOMPARE(ForeignIndexRefusal(folder.path()), std::optional<QString>());
    if (heldOpen) // the reason goes to the files category
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^Writing %1 failed: ")
                                   .arg(QRegularExpression::escape(folder.path(indexName)))));

    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);
    held.close();

    QCOMPARE(run.error,
             heldOpen ? QStringLiteral("Cannot create file ") + folder.path(indexName) : QString());
    QCOMPARE(saves, savesBefore.size()); // every save came at its moment
    QCOMPARE(folder.contents(indexName), theirPage(saves));
    if (!heldOpen)
        QCOMPARE(run.outcome,
                 written ? FolderIndexOutcome::Written : FolderIndexOutcome::NotAnIndex);
    const QStringList hidden = hiddenIn(folder.path());
    QCOMPARE(hidden.size(), kept.isEmpty() ? 0 : 1);
    QStringList told;
    if (!kept.isEmpty()) {
        QCOMPARE(folder.contents(hidden.front()), kept);
        told << folder.path(hidden.front()) + keptAsideText;
    }
    QCOMPARE(run.log.filter(keptAsideText), told);
    QCOMPARE(everythingIn(folder.path()),
             (hidden + QStringList{QStringLiteral("12345.htm"), indexName}));
}

// Another program removes the old index just before the swap: the index
// takes the empty name.
void TestIndexReplace::takesTheNameWhereTheOldIndexGoesMeanwhile()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), page12345);
    folder.write(indexName, oldIndex);
    const MoveStepFaults theirRemoval([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::ExchangeDraft && folder.exists(indexName))
            QFile::remove(folder.path(indexName));
        return std::error_code();
    });

    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);

    QCOMPARE(run.error, QString());
    QCOMPARE(run.outcome, FolderIndexOutcome::Written);
    QCOMPARE(folder.contents(indexName), heading9 + entry("12345.htm", "12345"));
    QCOMPARE(everythingIn(folder.path()), (QStringList{QStringLiteral("12345.htm"), indexName}));
}

// A page already at the name when the pages have been read is refused
// before the replace starts, so that no one opening index.html meanwhile
// finds the new index in its place, even for a moment.
void TestIndexReplace::neverMovesAPageFoundBeforehand()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), page12345);
    folder.write(indexName, aSavedPage);
    QList<MoveStep> steps;
    const MoveStepFaults watch([&](MoveStep step, const NewNamePaths&) {
        steps << step;
        return std::error_code();
    });

    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);

    QCOMPARE(run.outcome, FolderIndexOutcome::NotAnIndex);
    QCOMPARE(steps, QList<MoveStep>());
    QCOMPARE(folder.contents(indexName), aSavedPage);
}

// What stands at index.html, and whether another program holds it open for
// writing meanwhile.
enum class Held { OwnIndex, Emptied, TheirPage };
Q_DECLARE_METATYPE(Held)

void TestIndexReplace::anIndexHeldForWritingIsToldSo_data()
{
    QTest::addColumn<Held>("held");
    QTest::addColumn<bool>("writer");
    QTest::newRow("the own index, held") << Held::OwnIndex << true;
    // As a program that rewrites the index has it between its open and its
    // first write.
    QTest::newRow("the own index, emptied and held") << Held::Emptied << true;
    QTest::newRow("their page written into the own index, held") << Held::TheirPage << true;
    QTest::newRow("the own index, let go") << Held::OwnIndex << false;
    QTest::newRow("their page, let go") << Held::TheirPage << false;
}

// Held for writing, index.html is no page to refuse, only a file that cannot
// be replaced now; its bytes stay as the writer left them.
void TestIndexReplace::anIndexHeldForWritingIsToldSo()
{
    QFETCH(Held, held);
    QFETCH(bool, writer);
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), page12345);
    folder.write(indexName, oldIndex);
    QFile file(folder.path(indexName));
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
    if (held != Held::OwnIndex)
        QVERIFY(file.resize(0));
    if (held == Held::TheirPage)
        QVERIFY(file.write(aSavedPage) == aSavedPage.size() && file.flush());
    if (!writer)
        file.close();
    const QByteArray bytes = folder.contents(indexName);
    // Where the system keeps a reader out of a file held for writing, its
    // bytes are not known: it is refused by no one before the replace.
    std::error_code openError;
    {
        const PageFile probe(folder.path(indexName), openError);
    }
    const bool readersKeptOut = isHeldElsewhere(openError);
    const bool isIndex = held == Held::OwnIndex;
    const std::optional<QString> refusal =
        writer ? (isIndex || readersKeptOut ? std::nullopt : std::optional(heldIndexText))
               : (isIndex ? std::nullopt : std::optional(foreignIndexText));
    QCOMPARE(ForeignIndexRefusal(folder.path()), refusal);

    if (writer)
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^Writing %1 failed: ")
                                   .arg(QRegularExpression::escape(folder.path(indexName)))));
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);
    QCOMPARE(run.error,
             writer ? QStringLiteral("Cannot create file ") + folder.path(indexName) : QString());
    if (!writer)
        QCOMPARE(run.outcome,
                 isIndex ? FolderIndexOutcome::Written : FolderIndexOutcome::NotAnIndex);
    QCOMPARE(folder.contents(indexName) == bytes, writer || !isIndex);

    // A later refresh names the index out of date, and why.
    folder.write(QStringLiteral("12346.htm"), page12345);
    if (writer)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Writing ")));
    QStringList log;
    refreshIndex(
        FolderIndexInput{folder.path(), QStringLiteral("9"), date, IndexLinkText::BaseName},
        [&log](const QString& line) { log << line; });
    const QString outOfDate =
        QStringLiteral("Индекс ") + folder.path(indexName) + QStringLiteral(" устарел: ");
    QCOMPARE(log, writer ? QStringList{outOfDate + heldIndexText}
                  : isIndex
                      ? QStringList{logLine(folder.path(), 2)}
                      : QStringList{outOfDate +
                                    QStringLiteral("на его месте теперь файл другой программы")});
    file.close();
    QCOMPARE(hiddenIn(folder.path()), QStringList());
}

void TestIndexReplace::failingStepsLeaveTheNameAsItWas_data()
{
    QTest::addColumn<QList<MoveStep>>("failing");
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>("cannotExchange");
    QTest::addColumn<bool>("raises"); // or else refuses, as for a page
    // Whether the old index could not come back to the name: it then stays
    // under its hidden name, which the log names, and the name is empty.
    QTest::addColumn<bool>("keptAside");
    using enum MoveStep;
    using Steps = QList<MoveStep>;
    QTest::newRow("the draft cannot take the name")
        << Steps{PublishDraft} << Start::Nothing << false << true << false;
    QTest::newRow("the swap fails")
        << Steps{ExchangeDraft} << Start::OldIndex << false << true << false;
    QTest::newRow("the check fails")
        << Steps{CheckDisplaced} << Start::OldIndex << false << false << false;
    QTest::newRow("the old index cannot be removed")
        << Steps{RemoveDisplaced} << Start::OldIndex << false << true << false;
    QTest::newRow("set aside: the old index cannot be set aside")
        << Steps{SetAside} << Start::OldIndex << true << true << false;
    QTest::newRow("set aside: the check fails")
        << Steps{CheckDisplaced} << Start::OldIndex << true << false << false;
    QTest::newRow("set aside: the draft cannot take the name")
        << Steps{PublishDraft} << Start::OldIndex << true << true << false;
    QTest::newRow("set aside: the draft cannot take the name, nor the old index come back")
        << Steps{PublishDraft, RestoreSetAside} << Start::OldIndex << true << true << true;
}

void TestIndexReplace::failingStepsLeaveTheNameAsItWas()
{
    QFETCH(QList<MoveStep>, failing);
    QFETCH(Start, start);
    QFETCH(bool, cannotExchange);
    QFETCH(bool, raises);
    QFETCH(bool, keptAside);
    if (!cannotExchange && failing.contains(MoveStep::RemoveDisplaced) && !systemExchanges())
        QSKIP("The system cannot swap two names; the rows that set aside stand for it");
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), page12345);
    if (start == Start::OldIndex)
        folder.write(indexName, oldIndex);
    bool setAside = false;
    const MoveStepFaults fault([&](MoveStep step, const NewNamePaths&) {
        setAside = setAside || step == MoveStep::SetAside;
        if (cannotExchange && !setAside &&
            (step == MoveStep::PublishDraft || step == MoveStep::ExchangeDraft))
            return std::make_error_code(std::errc::invalid_argument);
        return failing.contains(step) ? std::make_error_code(std::errc::io_error)
                                      : std::error_code();
    });
    if (raises)
        QTest::ignoreMessage(
            QtWarningMsg,
            qUtf8Printable(QStringLiteral("Writing %1 failed: %2")
                               .arg(folder.path(indexName),
                                    errorText(std::make_error_code(std::errc::io_error)))));

    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);

    QCOMPARE(run.error,
             raises ? QStringLiteral("Cannot create file ") + folder.path(indexName) : QString());
    if (!raises)
        QCOMPARE(run.outcome, FolderIndexOutcome::NotAnIndex);
    const QStringList hidden = hiddenIn(folder.path());
    QCOMPARE(hidden.size(), keptAside ? 1 : 0);
    QStringList names = hidden + QStringList{QStringLiteral("12345.htm")};
    if (keptAside) {
        QCOMPARE(folder.contents(hidden.front()), oldIndex);
        QCOMPARE(run.log, QStringList{folder.path(hidden.front()) + keptAsideText});
    } else {
        QCOMPARE(run.log, QStringList());
    }
    if (start == Start::OldIndex && !keptAside) {
        QCOMPARE(folder.contents(indexName), oldIndex);
        names << indexName;
    }
    QCOMPARE(everythingIn(folder.path()), names);
}

QTEST_APPLESS_MAIN(TestIndexReplace)
#include "tst_indexreplace.moc"
