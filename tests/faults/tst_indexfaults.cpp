#include "FileCensus.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "folders/FolderIndex.h"
#include "platform/MoveSteps.h"
#include "platform/PlatformError.h"
#include "platform/posix/UniqueFd.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

struct IndexRun {
    QString error; // empty when the index was written
    QStringList log;
    FolderIndexOutcome outcome = FolderIndexOutcome::Written; // when nothing was raised
};

IndexRun writeIndex(const QString& folder)
{
    IndexRun run;
    try {
        run.outcome = WriteFolderIndex(FolderIndexInput{folder, QStringLiteral("9"),
                                                        QStringLiteral("22.12.2026"),
                                                        IndexLinkText::PageTitle},
                                       [&run](const QString& line) { run.log << line; });
    } catch (const PlatformError& error) {
        run.error = error.message();
    }
    return run;
}

QByteArray titled(const QByteArray& title)
{
    return "<html><title>" + title + "</title>\r\n<!---end---><!--- 1 --->\r\n</html>\r\n";
}

// An index by its heading's first bytes: "<h2>Форум " in Windows-1251.
const QByteArray oldIndex("<h2>\xD4\xEE\xF0\xF3\xEC 9, written yesterday</h2>\r\n");

// Takes every block the file system has left.
void fillUp(const TestFolder& folder)
{
    const UniqueFd filler(
        ::open(encodeFileName(folder.path(QStringLiteral("filler.bin"))).constData(),
               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!filler.isOpen())
        throw TestSetupError(QStringLiteral("cannot make the filler: ") + systemMessage());
    const QByteArray block(4096, 'f');
    while (::write(filler.get(), block.constData(), size_t(block.size())) > 0) {
    }
    if (errno != ENOSPC)
        throw TestSetupError(QStringLiteral("the filler stopped short: ") + systemMessage());
}

enum class Fault {
    ReadOnlyView,       // the folder, on the temporary folder's file system
    ReadOnlyFileSystem, // a file system of its own, made read-only after the pages were saved
    FullFileSystem,     // a file system of its own without a free block
    HeldForWriting,     // another program holds the old index open for writing
};

QStringList drafts(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".moving-index.html-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

Q_DECLARE_METATYPE(MoveStep)

class TestIndexFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsEverythingWhenTheIndexCannotBeWritten_data();
    void keepsEverythingWhenTheIndexCannotBeWritten();
    void aPageSavedAsTheIndexMeanwhileIsNeverReplaced();
    void aPageThatVanishesWhileTheIndexIsMadeLeavesTheOldIndex();
    void aWriterThatComesToTheOldIndexKeepsIt_data();
    void aWriterThatComesToTheOldIndexKeepsIt();
};

void TestIndexFaults::initTestCase()
{
    whyMountsAreRefused(); // before any thread starts, so that mounts stay private
}

void TestIndexFaults::keepsEverythingWhenTheIndexCannotBeWritten_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("the folder is read-only, even for root") << Fault::ReadOnlyView;
    QTest::newRow("the file system is read-only") << Fault::ReadOnlyFileSystem;
    QTest::newRow("the file system is full") << Fault::FullFileSystem;
    QTest::newRow("another program holds the old index open for writing") << Fault::HeldForWriting;
}

void TestIndexFaults::keepsEverythingWhenTheIndexCannotBeWritten()
{
    QFETCH(Fault, fault);
    if (fault != Fault::HeldForWriting)
        SKIP_UNLESS_MOUNTS_WORK(); // every other row mounts something
    const TestFolder folder;
    std::optional<ScratchMount> mount;
    if (fault == Fault::ReadOnlyFileSystem || fault == Fault::FullFileSystem) {
        mount.emplace(ScratchMount::tmpfs(folder.path(), "size=64k"));
        SKIP_UNLESS_MOUNTED(*mount);
    }
    folder.write(QStringLiteral("a.htm"), titled("A"));
    folder.write(QStringLiteral("b.html"), titled("B"));
    folder.write(QStringLiteral("index.html"), oldIndex);
    switch (fault) {
    case Fault::ReadOnlyView:
        mount.emplace(ScratchMount::readOnlyView(folder.path()));
        SKIP_UNLESS_MOUNTED(*mount);
        break;
    case Fault::ReadOnlyFileSystem:
        QVERIFY(mount->remountReadOnly());
        break;
    case Fault::FullFileSystem:
        fillUp(folder);
        break;
    case Fault::HeldForWriting:
        break;
    }
    // Its bytes may come at any moment: none of them may be lost.
    const UniqueFd writer(
        fault == Fault::HeldForWriting
            ? ::open(encodeFileName(folder.path(QStringLiteral("index.html"))).constData(),
                     O_WRONLY | O_CLOEXEC)
            : -1);
    const FileCensus before = FileCensus().add(QStringLiteral("folder"), folder.path());
    // The reason goes to the files category; the error report keeps its text.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QLatin1Char('^') +
                           QRegularExpression::escape(QStringLiteral("Writing ") +
                                                      folder.path(QStringLiteral("index.html")) +
                                                      QStringLiteral(" failed: ")) +
                           QStringLiteral(".+$")));

    const IndexRun run = writeIndex(folder.path());

    QCOMPARE(run.error,
             QStringLiteral("Cannot create file ") + folder.path(QStringLiteral("index.html")));
    QCOMPARE(run.log, QStringList());
    const FileCensus after = FileCensus().add(QStringLiteral("folder"), folder.path());
    QCOMPARE(after.names(), before.names());
    QCOMPARE(after.contents(), before.contents());
    QCOMPARE(folder.contents(QStringLiteral("index.html")), oldIndex);
}

// Another program saves file after file as index.html, each written beside
// it and renamed over it, while indexes are made: in turn an index of its
// own, which the program may replace, and a page, which it must not. A page
// that is no longer linked by the time the next file is saved was replaced
// or removed by the program. The other program holds each page open for
// writing until its next save, and an index while it writes it: an index
// made meanwhile is refused, as "Cannot create file", and their file stays.
void TestIndexFaults::aPageSavedAsTheIndexMeanwhileIsNeverReplaced()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), titled("A"));
    folder.write(QStringLiteral("index.html"), oldIndex);
    const QByteArray index = encodeFileName(folder.path(QStringLiteral("index.html")));
    const QByteArray beside = encodeFileName(folder.path(QStringLiteral("their-save.tmp")));
    std::atomic<int> pagesSaved = 0;
    std::atomic<int> pagesLost = 0;
    std::atomic<int> rivalFailures = 0; // saves it could not make, tried again
    std::atomic<int> rivalError = 0;
    int written = 0;
    int refused = 0;
    {
        const std::jthread rival([&](const std::stop_token& stop) {
            UniqueFd lastPage;
            for (int save = 1; !stop.stop_requested(); ++save) {
                struct stat status {};
                if (lastPage.isOpen() && ::fstat(lastPage.get(), &status) == 0 &&
                    status.st_nlink == 0)
                    ++pagesLost;
                const QByteArray bytes = save % 2 == 0 ? titled("their page") : oldIndex;
                UniqueFd file(
                    ::open(beside.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
                if (!file.isOpen() ||
                    ::write(file.get(), bytes.constData(), size_t(bytes.size())) != bytes.size() ||
                    std::rename(beside.constData(), index.constData()) != 0) {
                    rivalError = errno;
                    ++rivalFailures;
                    continue;
                }
                lastPage = save % 2 == 0 ? std::move(file) : UniqueFd();
                pagesSaved += save % 2 == 0 ? 1 : 0;
                for (int turn = 0; turn < save % 7 * 40; ++turn)
                    std::this_thread::yield();
            }
        });
        // Each refusal for a writer tells its reason to the files category.
        QLoggingCategory::setFilterRules(QStringLiteral("veltrani.files.warning=false"));
        const QString heldOpen =
            QStringLiteral("Cannot create file ") + folder.path(QStringLiteral("index.html"));
        // More rounds where the machine is loaded and one way is rare.
        for (int round = 0; round < 20000 && (written < 300 || refused < 300); ++round) {
            const IndexRun run = writeIndex(folder.path());
            QVERIFY2(run.error.isEmpty() || run.error == heldOpen, qPrintable(run.error));
            ++(run.error.isEmpty() && run.outcome == FolderIndexOutcome::Written ? written
                                                                                 : refused);
        }
        QLoggingCategory::setFilterRules(QString());
    }
    qInfo("%d indexes were written, %d refused, %d pages saved, %d saves failed (last errno %d)",
          written, refused, int(pagesSaved), int(rivalFailures), int(rivalError));
    QCOMPARE(int(pagesLost), 0);
    QVERIFY2(written > 0 && refused > 0, "the race never went both ways");
    QCOMPARE(drafts(folder.path()), QStringList());
}

// A page whose title stands at its end, so that reading the title takes a
// while.
QByteArray titledAtTheEnd(const QByteArray& title)
{
    return "<html>" + QByteArray(256 * 1024, 'x') + "\r\n<title>" + title + "</title></html>\r\n";
}

// Another program moves the pages away and back, one after another, while
// indexes are made: each index is either written whole, naming the pages the
// scan saw, or refused with the old index standing as it was.
void TestIndexFaults::aPageThatVanishesWhileTheIndexIsMadeLeavesTheOldIndex()
{
    const TestFolder folder;
    const QStringList names{QStringLiteral("a.htm"), QStringLiteral("b.htm"),
                            QStringLiteral("c.htm"), QStringLiteral("d.htm")};
    QStringList cannotOpen;
    QList<std::pair<QByteArray, QByteArray>> moves; // a page's name and its name while away
    for (const QString& name : names) {
        folder.write(name, titledAtTheEnd(name.left(1).toUtf8()));
        cannotOpen << QStringLiteral("Cannot open file ") + folder.path(name);
        moves.append({encodeFileName(folder.path(name)),
                      encodeFileName(folder.path(name + QStringLiteral(".away")))});
    }
    folder.write(QStringLiteral("index.html"), oldIndex);
    int written = 0;
    int refused = 0;
    {
        const std::jthread rival([&moves](const std::stop_token& stop) {
            for (int round = 0; !stop.stop_requested(); ++round) {
                const auto& [page, away] = moves[round % moves.size()];
                std::rename(page.constData(), away.constData());
                for (int turn = 0; turn < round % 13 * 8; ++turn)
                    std::this_thread::yield();
                std::rename(away.constData(), page.constData());
                for (int turn = 0; turn < round % 5 * 8; ++turn)
                    std::this_thread::yield();
            }
        });
        QByteArray current = oldIndex;
        // Until the race has gone both ways often enough, or at all where one
        // processor makes it rare, within a bound.
        const auto enough = [&](int round) {
            return (written >= 25 && refused >= 25) || (round >= 500 && written > 0 && refused > 0);
        };
        for (int round = 0; round < 3000 && !enough(round); ++round) {
            const IndexRun run = writeIndex(folder.path());
            const QByteArray now = folder.contents(QStringLiteral("index.html"));
            QVERIFY2(drafts(folder.path()).isEmpty(),
                     qPrintable(drafts(folder.path()).join(QStringLiteral(", "))));
            if (run.error.isEmpty()) {
                ++written;
                const qsizetype entries = now.count("<a href=");
                QVERIFY2(entries == 3 || entries == 4, now.constData());
                QCOMPARE(now.count("\r\n"), entries + 2); // the heading and the charset
                QVERIFY(now.endsWith("</a><br>\r\n"));
                QCOMPARE(run.log,
                         QStringList{folder.path(QStringLiteral("index.html")) +
                                     QStringLiteral(" - создан индекс %1 файлов").arg(entries)});
                current = now;
            } else {
                ++refused;
                QVERIFY2(cannotOpen.contains(run.error), qPrintable(run.error));
                QCOMPARE(run.log, QStringList());
                QCOMPARE(now, current);
            }
        }
    }
    qInfo("%d indexes were written, %d refused", written, refused);
    QVERIFY2(written > 0 && refused > 0, "the race never went both ways");
    const FileCensus after = FileCensus().add(QStringLiteral("folder"), folder.path());
    QStringList expected;
    for (const QString& name : names) {
        QCOMPARE(folder.contents(name), titledAtTheEnd(name.left(1).toUtf8()));
        expected << QStringLiteral("folder/") + name;
    }
    QCOMPARE(after.names(), expected << QStringLiteral("folder/index.html"));
}

void TestIndexFaults::aWriterThatComesToTheOldIndexKeepsIt_data()
{
    QTest::addColumn<bool>("cannotExchange"); // the old index is set aside instead
    QTest::addColumn<MoveStep>("comesBefore");
    QTest::addColumn<bool>("published"); // whether the new index took the name first
    QTest::newRow("swapped, while it is judged") << false << MoveStep::CheckDisplaced << false;
    QTest::newRow("set aside, while it is judged") << true << MoveStep::CheckDisplaced << false;
    QTest::newRow("set aside, as the new index takes the name")
        << true << MoveStep::PublishDraft << true;
}

// Another program opens the old index for writing, under the hidden name it
// was moved to, once the replace has it watched: the open breaks the lease,
// the old index with whatever it writes is kept, and no index is taken for
// written.
void TestIndexFaults::aWriterThatComesToTheOldIndexKeepsIt()
{
    QFETCH(bool, cannotExchange);
    QFETCH(MoveStep, comesBefore);
    QFETCH(bool, published);
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), titled("A"));
    folder.write(QStringLiteral("index.html"), oldIndex);
    bool setAside = false;
    int opened = -1;
    const MoveStepFaults writer([&](MoveStep step, const NewNamePaths&) {
        setAside = setAside || step == MoveStep::SetAside;
        if (cannotExchange && !setAside &&
            (step == MoveStep::PublishDraft || step == MoveStep::ExchangeDraft))
            return std::make_error_code(std::errc::invalid_argument);
        if (step == comesBefore && opened < 0)
            for (const QString& hidden : drafts(folder.path()))
                if (folder.contents(hidden) == oldIndex) {
                    // Without waiting: the open only breaks the lease.
                    const UniqueFd file(::open(encodeFileName(folder.path(hidden)).constData(),
                                               O_WRONLY | O_NONBLOCK | O_CLOEXEC));
                    opened = file.isOpen() ? 1 : errno;
                }
        return std::error_code();
    });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Writing .* failed: another program "
                                                           "has the file open for writing$")));

    const IndexRun run = writeIndex(folder.path());

    QCOMPARE(opened, EWOULDBLOCK); // the lease held it off
    QCOMPARE(run.error,
             QStringLiteral("Cannot create file ") + folder.path(QStringLiteral("index.html")));
    const QStringList kept = drafts(folder.path());
    if (published) {
        QVERIFY(folder.contents(QStringLiteral("index.html")).contains("<a href=\"a.htm\">"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(folder.contents(kept.front()), oldIndex);
        QCOMPARE(run.log, QStringList{folder.path(kept.front()) + keptAsideText});
    } else {
        QCOMPARE(folder.contents(QStringLiteral("index.html")), oldIndex);
        QCOMPARE(kept, QStringList());
        QCOMPARE(run.log, QStringList());
    }
}

QTEST_APPLESS_MAIN(TestIndexFaults)
#include "tst_indexfaults.moc"
