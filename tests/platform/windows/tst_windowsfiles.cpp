#include "ErrorOf.h"
#include "LinksAndFifos.h"
#include "SecondVolume.h"
#include "SortedFinds.h"
#include "TestFolder.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/FileSearch.h"
#include "platform/FileStatus.h"
#include "platform/FolderTree.h"
#include "platform/MoveSteps.h"
#include "platform/PageTextStream.h"
#include "platform/windows/AttributeRule.h"
#include "platform/windows/WindowsFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>
#include <windows.h>

// What only Windows has: the attribute word, sharing modes, drive letters,
// UTF-16 names and long paths.

Q_DECLARE_METATYPE(std::error_code)
Q_DECLARE_METATYPE(FileIdentity)

namespace {

constexpr qsizetype noLimit = std::numeric_limits<qsizetype>::max();
const QByteArray page("<html>page\r\n</html>");
const QByteArray theirs("someone else's file");

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// A file held open as another program would hold it; empty when it cannot be.
Handle holdOpen(const QString& path, DWORD access, DWORD sharing)
{
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

DWORD attributesOf(const QString& path)
{
    return ::GetFileAttributesW(wide(path).c_str());
}

FILETIME lastWriteOf(const QString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

quint64 ticks(const FILETIME& time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Everything in a folder, hidden and system entries too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool runsUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A link at path to target, beside it, made by the file system below
// Wine, as a program of its own would make it; why not, where there is none.
QString makeLinkBelowWine(const QString& target, const QString& path)
{
    if (!runsUnderWine())
        return QStringLiteral("no file system below the system's own");
    const QFileInfo link(path);
    std::wstring command =
        L"ln -s " + target.toStdWString() + L" " + link.fileName().toStdWString();
    const std::wstring folder = wide(link.absolutePath());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process))
        return QStringLiteral("cannot run ln (error %1)").arg(::GetLastError());
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Wine does not wait for a program of the system below: the link shows.
    for (int wait = 0; wait < 500; ++wait) {
        if (attributesOf(path) != INVALID_FILE_ATTRIBUTES)
            return {};
        ::Sleep(10);
    }
    return QStringLiteral("ln made no link");
}

Handle openAs(const QString& path, DWORD access, DWORD disposition)
{
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ, nullptr,
                                        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Writes a whole file or stream ("a.htm:Zone.Identifier"); false when the
// system refuses it.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const Handle file = openAs(path, GENERIC_WRITE, CREATE_ALWAYS);
    DWORD written = 0;
    return file &&
           ::WriteFile(file.get(), bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
           written == DWORD(bytes.size());
}

// A file's or stream's bytes, or "<missing>".
QByteArray readWhole(const QString& path)
{
    const Handle file = openAs(path, GENERIC_READ, OPEN_EXISTING);
    QByteArray bytes(1 << 20, '\0');
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr))
        return "<missing>";
    bytes.resize(read);
    return bytes;
}

// Whether the volume a folder is on keeps named streams, as NTFS does and
// FAT does not.
bool volumeKeepsNoStreams(const QString& folder)
{
    wchar_t root[MAX_PATH + 1] = {};
    DWORD flags = 0;
    return !::GetVolumePathNameW(wide(folder).c_str(), root, MAX_PATH) ||
           !::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
           (flags & FILE_NAMED_STREAMS) == 0;
}

} // namespace

class TestWindowsFiles : public QObject {
    Q_OBJECT

private slots:
    void judgesTheAttributeWord_data();
    void judgesTheAttributeWord();
    void scansByTheAttributeWord_data();
    void scansByTheAttributeWord();
    void leavesOutLinks();
    void matchesTheMaskAsTheSystemDoes();
    void matchesTheMaskOnLongNamesOnly();
    void listsNeitherDotNorDotDot();
    void refusesAPageAnotherProcessHolds_data();
    void refusesAPageAnotherProcessHolds();
    void refusesADeviceName_data();
    void refusesADeviceName();
    void tellsWhatStandsAtAPath();
    void movesReportReasonsAsPosixDoes_data();
    void movesReportReasonsAsPosixDoes();
    void takesNoRenameErrorForARefusedFlag_data();
    void takesNoRenameErrorForARefusedFlag();
    void renamesToAnotherCase();
    void movesTheLongestNameAcrossVolumes();
    void movesAPageAcrossVolumes();
    void keepsTheStreamsAcrossVolumes();
    void neverReplacesAcrossVolumes();
    void refusesAFolderAcrossVolumes();
    void refusesALinkAcrossVolumes_data();
    void refusesALinkAcrossVolumes();
    void refusesAPageHeldForWriting();
    void movesAReadOnlyPage_data();
    void movesAReadOnlyPage();
    void aFolderCopyTakesItsStamp();
    void aFailedStepLeavesThePageWhole_data();
    void aFailedStepLeavesThePageWhole();
    void aPageChangedMeanwhileStaysWithItsCopy();
    void aPageWrittenThroughAViewStays();
    void identityTellsFilesApart_data();
    void identityTellsFilesApart();
    void anotherProgramsFileIsNeverTaken_data();
    void anotherProgramsFileIsNeverTaken();
    void handlesNamesOutsideTheCodePage();
    void handlesLongPaths();
    void roundTripsEveryUtf16Name();
    void replacesTheIndexWhole();
    void leavesAnIndexHeldForWriting_data();
    void leavesAnIndexHeldForWriting();
};

// Every attribute word the system can report, judged as the scan judges it.
// Wine keeps few attributes, so this covers the words it cannot make.
void TestWindowsFiles::judgesTheAttributeWord_data()
{
    QTest::addColumn<DWORD>("attributes");
    QTest::addColumn<bool>("listed");
    QTest::newRow("archive") << DWORD(FILE_ATTRIBUTE_ARCHIVE) << true;
    QTest::newRow("read-only hidden system archive") << DWORD(0x27) << true;
    QTest::newRow("folder") << DWORD(FILE_ATTRIBUTE_DIRECTORY) << true;
    QTest::newRow("hidden system folder") << DWORD(0x16) << true;
    QTest::newRow("volume label") << DWORD(0x08) << true;
    QTest::newRow("nothing at all") << DWORD(0) << true;
    QTest::newRow("normal") << DWORD(FILE_ATTRIBUTE_NORMAL) << false;
    QTest::newRow("temporary") << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY) << false;
    QTest::newRow("sparse") << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SPARSE_FILE) << false;
    QTest::newRow("reparse point")
        << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT) << false;
    QTest::newRow("folder link") << DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)
                                 << false;
    QTest::newRow("compressed") << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED)
                                << false;
    QTest::newRow("offline") << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE) << false;
    QTest::newRow("not content-indexed")
        << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) << false;
    QTest::newRow("encrypted") << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_ENCRYPTED) << false;
    QTest::newRow("cloud file, recalled on open")
        << DWORD(FILE_ATTRIBUTE_ARCHIVE | 0x40000) << false;
    QTest::newRow("the highest bit") << DWORD(FILE_ATTRIBUTE_ARCHIVE | 0x80000000u) << false;
}

void TestWindowsFiles::judgesTheAttributeWord()
{
    QFETCH(DWORD, attributes);
    QFETCH(bool, listed);
    QCOMPARE(isListedAttributeWord(attributes), listed);
}

void TestWindowsFiles::scansByTheAttributeWord_data()
{
    QTest::addColumn<DWORD>("attributes"); // set on "p.htm", or on the folder "p.html"
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("found");
    QTest::newRow("a fresh page: archive") << DWORD(FILE_ATTRIBUTE_ARCHIVE) << false << true;
    QTest::newRow("read-only, hidden, system, archive")
        << DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                 FILE_ATTRIBUTE_ARCHIVE)
        << false << true;
    QTest::newRow("no attribute: normal") << DWORD(FILE_ATTRIBUTE_NORMAL) << false << false;
    QTest::newRow("temporary") << DWORD(FILE_ATTRIBUTE_TEMPORARY) << false << false;
    QTest::newRow("archive and temporary")
        << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY) << false << false;
    QTest::newRow("not content-indexed")
        << DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) << false << false;
    QTest::newRow("a folder") << DWORD(FILE_ATTRIBUTE_DIRECTORY) << true << true;
    QTest::newRow("a hidden folder")
        << DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN) << true << true;
}

// A link is a reparse point, outside the allowed attributes, even when it
// leads to a page.
void TestWindowsFiles::leavesOutLinks()
{
    const TestFolder pages;
    pages.write(QStringLiteral("a.htm"), page);
    const QString link = pages.path(QStringLiteral("link.htm"));
    if (const QString whyNot = makeSymbolicLink(QStringLiteral("a.htm"), link); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QVERIFY(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT);
    QCOMPARE(sortedFinds(pages.path()), QStringList{QStringLiteral("a.htm")});
    QVERIFY(pathExists(link));
    QVERIFY(!isReadOnlyFile(link));
    QCOMPARE(errorOf([&] { (void)readPageText(link, noLimit); }),
             QStringLiteral("Cannot open file ") + link);
    // The index's draft replaces the link, and the page it led to stays.
    QCOMPARE(replaceFile(pages.path(), QStringLiteral("link.htm"), theirs), std::error_code());
    QCOMPARE(pages.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(pages.contents(QStringLiteral("link.htm")), theirs);
    QVERIFY(!(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT));
}

void TestWindowsFiles::scansByTheAttributeWord()
{
    QFETCH(DWORD, attributes);
    QFETCH(bool, folder);
    QFETCH(bool, found);
    const TestFolder pages;
    pages.write(QStringLiteral("a.htm"), page);
    const QString name = folder ? QStringLiteral("p.html") : QStringLiteral("p.htm");
    if (folder)
        pages.makeFolder(name);
    else
        pages.write(name, page);
    const DWORD settable = attributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY);
    QVERIFY(::SetFileAttributesW(wide(pages.path(name)).c_str(),
                                 settable == 0 ? FILE_ATTRIBUTE_NORMAL : settable));
    if (attributesOf(pages.path(name)) != attributes)
        QSKIP(qPrintable(QStringLiteral("the system keeps %1 as %2")
                             .arg(attributes)
                             .arg(attributesOf(pages.path(name)))));

    const QStringList expected =
        found ? QStringList{QStringLiteral("a.htm"), name} : QStringList{QStringLiteral("a.htm")};
    QCOMPARE(sortedFinds(pages.path()), expected);
    ::SetFileAttributesW(wide(pages.path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void TestWindowsFiles::matchesTheMaskAsTheSystemDoes()
{
    const TestFolder folder;
    const QStringList pages{QStringLiteral(".htm"), QStringLiteral("12345.htm"),
                            QStringLiteral("b.html"), QStringLiteral("C.HTM"),
                            QStringLiteral("x.y.htm")};
    for (const QString& name : pages)
        folder.write(name, page);
    folder.write(QStringLiteral("notes.txt"), page);
    folder.write(QStringLiteral("a.htm.bak"), page);
    folder.write(QStringLiteral("e.ht"), page);
    QStringList expected = pages;
    expected.sort();
    QCOMPARE(sortedFinds(folder.path()), expected);
}

// A name's 8.3 alias is not matched, where the volume keeps one: neither
// "d.htmls" nor a working file of a move, whose aliases end in ".HTM", is a page.
void TestWindowsFiles::matchesTheMaskOnLongNamesOnly()
{
    const TestFolder folder;
    folder.write(QStringLiteral("d.htmls"), page);
    folder.write(QStringLiteral(".moving-b.htm-Zq81Lp"), page);
    folder.write(QStringLiteral("e.htm"), page);
    wchar_t alias[MAX_PATH] = {};
    const DWORD length =
        ::GetShortPathNameW(wide(folder.path(QStringLiteral("d.htmls"))).c_str(), alias, MAX_PATH);
    const QString shortName = QString::fromWCharArray(alias, length).section(QLatin1Char('\\'), -1);
    if (length == 0 || shortName == QLatin1String("d.htmls"))
        QSKIP("the volume keeps no 8.3 names");
    QVERIFY2(matchesWildcard(shortName, pageMask), qPrintable(shortName));
    QCOMPARE(sortedFinds(folder.path()), QStringList{QStringLiteral("e.htm")});
}

void TestWindowsFiles::listsNeitherDotNorDotDot()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a"), page);
    folder.makeFolder(QStringLiteral("b"));
    std::optional<QStringList> found = findFiles(folder.path(), u"*");
    QVERIFY(found);
    found->sort();
    QCOMPARE(*found, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestWindowsFiles::refusesAPageAnotherProcessHolds_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("sharing");
    QTest::addColumn<bool>("readable");
    QTest::newRow("read, sharing nothing")
        << QStringLiteral("read") << QStringLiteral("none") << false;
    QTest::newRow("written, sharing everything")
        << QStringLiteral("write") << QStringLiteral("all") << false;
    QTest::newRow("read, sharing reading")
        << QStringLiteral("read") << QStringLiteral("read") << true;
    QTest::newRow("being renamed, sharing everything")
        << QStringLiteral("delete") << QStringLiteral("all") << true;
}

// A page that another program holds without sharing, or still writes, is
// not read; readers and renamers do not stand in the way.
void TestWindowsFiles::refusesAPageAnotherProcessHolds()
{
    QFETCH(QString, access);
    QFETCH(QString, sharing);
    QFETCH(bool, readable);
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), page);
    const QString path = folder.path(QStringLiteral("p.htm"));
    QProcess holder;
    holder.start(QStringLiteral(HOLD_FILE_PROGRAM),
                 {QDir::toNativeSeparators(path), access, sharing});
    QVERIFY2(holder.waitForReadyRead(20000), qPrintable(holder.errorString()));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    QCOMPARE(errorOf([&] { QCOMPARE(readPageText(path, noLimit), page); }),
             readable ? QStringLiteral("<no error>") : QStringLiteral("Cannot open file ") + path);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(20000));
    QCOMPARE(holder.exitCode(), 0);
    QCOMPARE(readPageText(path, noLimit), page);
}

void TestWindowsFiles::refusesADeviceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("NUL") << QStringLiteral("NUL");
    QTest::newRow("con") << QStringLiteral("con");
}

// A DOS device name reaches the device in every folder; it is no page.
void TestWindowsFiles::refusesADeviceName()
{
    QFETCH(QString, name);
    const TestFolder folder;
    const QString path = folder.path(name);
    QCOMPARE(errorOf([&] { (void)readPageText(path, noLimit); }),
             QStringLiteral("Cannot open file ") + path);
}

void TestWindowsFiles::tellsWhatStandsAtAPath()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), page);
    folder.write(QStringLiteral("ro.htm"), page);
    folder.makeFolder(QStringLiteral("pics"));
    QVERIFY(::SetFileAttributesW(wide(folder.path(QStringLiteral("ro.htm"))).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
    QVERIFY(::SetFileAttributesW(wide(folder.path(QStringLiteral("pics"))).c_str(),
                                 FILE_ATTRIBUTE_READONLY));

    QVERIFY(pathExists(folder.path(QStringLiteral("a.htm"))));
    QVERIFY(pathExists(folder.path(QStringLiteral("pics"))));
    QVERIFY(!pathExists(folder.path(QStringLiteral("gone.htm"))));
    {
        const Handle held = holdOpen(folder.path(QStringLiteral("a.htm")), GENERIC_READ, 0);
        QVERIFY(pathExists(folder.path(QStringLiteral("a.htm"))));
    }
    QVERIFY(isReadOnlyFile(folder.path(QStringLiteral("ro.htm"))));
    QVERIFY(!isReadOnlyFile(folder.path(QStringLiteral("a.htm"))));
    QVERIFY(!isReadOnlyFile(folder.path(QStringLiteral("pics"))));
    // Names differ in case only, or in the separator: one file.
    QVERIFY(
        namesSameFile(folder.path(QStringLiteral("a.htm")), folder.path(QStringLiteral("A.HTM"))));
    QVERIFY(namesSameFile(folder.path(QStringLiteral("pics")),
                          QDir::toNativeSeparators(folder.path(QStringLiteral("pics")))));
    QVERIFY(!namesSameFile(folder.path(QStringLiteral("a.htm")),
                           folder.path(QStringLiteral("ro.htm"))));
    QVERIFY(!namesSameFile(folder.path(QStringLiteral("a.htm")),
                           folder.path(QStringLiteral("gone.htm"))));
    ::SetFileAttributesW(wide(folder.path(QStringLiteral("ro.htm"))).c_str(),
                         FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW(wide(folder.path(QStringLiteral("pics"))).c_str(),
                         FILE_ATTRIBUTE_DIRECTORY);
}

void TestWindowsFiles::movesReportReasonsAsPosixDoes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<std::errc>("reason");
    QTest::newRow("a file stands there") << QStringLiteral("t.htm") << std::errc::file_exists;
    QTest::newRow("a file stands there in other case")
        << QStringLiteral("T.HTM") << std::errc::file_exists;
    QTest::newRow("an empty folder stands there")
        << QStringLiteral("empty") << std::errc::file_exists;
    QTest::newRow("the folder is missing")
        << QStringLiteral("nowhere/t.htm") << std::errc::no_such_file_or_directory;
}

// The window turns these reasons into its log's words by std::errc.
void TestWindowsFiles::movesReportReasonsAsPosixDoes()
{
    QFETCH(QString, target);
    QFETCH(std::errc, reason);
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), page);
    folder.write(QStringLiteral("t.htm"), theirs);
    folder.makeFolder(QStringLiteral("empty"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Moving ")));
    const std::error_code error =
        moveFile(folder.path(QStringLiteral("a.htm")), folder.path(target));
    QVERIFY2(error == reason, error.message().c_str());
    QCOMPARE(folder.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(folder.contents(QStringLiteral("t.htm")), theirs);
}

// A Windows rename takes no flags: an error of its that compares equal to
// EINVAL, ENOSYS or EOPNOTSUPP is its own reason, never a flag refused that
// would send the move to a second name by a link.
void TestWindowsFiles::takesNoRenameErrorForARefusedFlag_data()
{
    QTest::addColumn<DWORD>("failure");
    QTest::newRow("ERROR_INVALID_PARAMETER") << DWORD(ERROR_INVALID_PARAMETER);
    QTest::newRow("ERROR_NOT_SUPPORTED") << DWORD(ERROR_NOT_SUPPORTED);
    QTest::newRow("ERROR_CALL_NOT_IMPLEMENTED") << DWORD(ERROR_CALL_NOT_IMPLEMENTED);
}

void TestWindowsFiles::takesNoRenameErrorForARefusedFlag()
{
    QFETCH(DWORD, failure);
    const std::error_code injected(int(failure), std::system_category());
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), page);
    QList<MoveStep> steps;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        steps << step;
        return step == MoveStep::Rename ? injected : std::error_code();
    });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Moving .*: cannot rename: ")));

    const std::error_code error =
        moveFile(folder.path(QStringLiteral("a.htm")), folder.path(QStringLiteral("t.htm")));

    QCOMPARE(error, injected);
    QCOMPARE(steps, QList<MoveStep>{MoveStep::Rename});
    QCOMPARE(folder.contents(QStringLiteral("a.htm")), page);
    QVERIFY(!folder.exists(QStringLiteral("t.htm")));
}

// Names differ in case only: the same file, whose name takes the new case.
void TestWindowsFiles::renamesToAnotherCase()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), page);
    QCOMPARE(moveFile(folder.path(QStringLiteral("a.htm")), folder.path(QStringLiteral("A.HTM"))),
             std::error_code());
    QCOMPARE(folder.contents(QStringLiteral("A.HTM")), page);
    if (runsUnderWine())
        QEXPECT_FAIL("", "Wine finds the old name for the new one and keeps its case", Continue);
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("A.HTM")});
}

// The hidden working names keep within the system's length of a name.
void TestWindowsFiles::movesTheLongestNameAcrossVolumes()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".htm");
    source.write(name, page);
    QCOMPARE(moveFile(source.path(name), destination.path(name)), std::error_code());
    QCOMPARE(entriesOf(source.path()), QStringList());
    QCOMPARE(entriesOf(destination.path()), QStringList{name});
}

void TestWindowsFiles::movesAPageAcrossVolumes()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    const Handle file = holdOpen(from, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE);
    const FILETIME written{0x12345678, 0x01d00000};
    QVERIFY(file && ::SetFileTime(file.get(), nullptr, nullptr, &written));
    const_cast<Handle&>(file).reset();
    QVERIFY(
        ::SetFileAttributesW(wide(from).c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));

    const QString to = destination.path(QStringLiteral("12345.htm"));
    QCOMPARE(moveFile(from, to), std::error_code());
    QCOMPARE(entriesOf(source.path()), QStringList());
    QCOMPARE(entriesOf(destination.path()), QStringList{QStringLiteral("12345.htm")});
    QCOMPARE(destination.contents(QStringLiteral("12345.htm")), page);
    QCOMPARE(ticks(lastWriteOf(to)), ticks(written));
    QCOMPARE(attributesOf(to), DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
}

// A browser marks a saved page with where it came from; the mark, and any
// other stream, goes with the page, and the streams stay out of the listing.
void TestWindowsFiles::keepsTheStreamsAcrossVolumes()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    const QByteArray zone("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://forum.example/7\r\n");
    const QByteArray big(100000, 'z'); // more than one block of the copy
    // Wine takes such a name as a file's own, beside the page.
    if (!writeWhole(from + QStringLiteral(":Zone.Identifier"), zone) ||
        !writeWhole(from + QStringLiteral(":big"), big) ||
        entriesOf(source.path()) != QStringList{QStringLiteral("a.htm")}) {
        if (runsUnderWine())
            QSKIP("Wine keeps no alternate data streams");
        QFAIL(qPrintable(QStringLiteral("cannot write a stream: ") +
                         QString::fromStdString(
                             std::system_category().message(static_cast<int>(::GetLastError())))));
    }

    const QString to = destination.path(QStringLiteral("12345.htm"));
    const bool targetKeepsStreams = !volumeKeepsNoStreams(volume);
    if (!targetKeepsStreams)
        for (const char* stream : {":Zone.Identifier:", ":big:"})
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("goes without ") +
                                                                  QLatin1String(stream)));
    QCOMPARE(moveFile(from, to), std::error_code());
    QCOMPARE(readWhole(to), page);
    QCOMPARE(entriesOf(destination.path()), QStringList{QStringLiteral("12345.htm")});
    // Where the target cannot keep them, the page goes without, as told.
    const QByteArray missing("<missing>");
    QCOMPARE(readWhole(to + QStringLiteral(":Zone.Identifier")),
             targetKeepsStreams ? zone : missing);
    QCOMPARE(readWhole(to + QStringLiteral(":big")), targetKeepsStreams ? big : missing);
}

void TestWindowsFiles::neverReplacesAcrossVolumes()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    destination.write(QStringLiteral("1.htm"), theirs);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: cannot")));
    const std::error_code error =
        moveFile(source.path(QStringLiteral("a.htm")), destination.path(QStringLiteral("1.htm")));
    QVERIFY(error == std::errc::file_exists);
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(destination.contents(QStringLiteral("1.htm")), theirs);
    QCOMPARE(entriesOf(source.path()), QStringList{QStringLiteral("a.htm")});
    QCOMPARE(entriesOf(destination.path()), QStringList{QStringLiteral("1.htm")});
}

void TestWindowsFiles::refusesAFolderAcrossVolumes()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.makeFolder(QStringLiteral("pics.html"));
    // The caller moves it as a tree then: no failure to warn of.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const std::error_code error =
        moveFile(source.path(QStringLiteral("pics.html")), destination.path(QStringLiteral("p")));
    QVERIFY(error == std::errc::cross_device_link);
    QVERIFY(pathExists(source.path(QStringLiteral("pics.html"))));
    QCOMPARE(entriesOf(destination.path()), QStringList());
}

void TestWindowsFiles::refusesALinkAcrossVolumes_data()
{
    QTest::addColumn<bool>("belowWine");
    QTest::newRow("a link the system makes") << false;
    // Wine shows such a link as the plain file it leads to, and a handle
    // opened at its name holds that file.
    QTest::newRow("a link of the file system below Wine") << true;
}

// A link stands for another file; across volumes its file's bytes would
// arrive under the link's name, and the claim would take and delete the
// file it leads to.
void TestWindowsFiles::refusesALinkAcrossVolumes()
{
    QFETCH(bool, belowWine);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const QString link = source.path(QStringLiteral("link.htm"));
    const QString whyNot = belowWine ? makeLinkBelowWine(QStringLiteral("a.htm"), link)
                                     : makeSymbolicLink(QStringLiteral("a.htm"), link);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("open the source")));
    QVERIFY(moveFile(link, destination.path(QStringLiteral("1.htm"))) ==
            std::errc::invalid_argument);
    QCOMPARE(entriesOf(source.path()),
             (QStringList{QStringLiteral("a.htm"), QStringLiteral("link.htm")}));
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(entriesOf(destination.path()), QStringList());
}

// A page still being saved is not moved half-written.
void TestWindowsFiles::refusesAPageHeldForWriting()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const Handle writer = holdOpen(source.path(QStringLiteral("a.htm")), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    QVERIFY(writer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("open the source")));
    QVERIFY(
        moveFile(source.path(QStringLiteral("a.htm")), destination.path(QStringLiteral("1.htm"))));
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(entriesOf(destination.path()), QStringList());
}

void TestWindowsFiles::movesAReadOnlyPage_data()
{
    QTest::addColumn<bool>("across");
    QTest::newRow("within a volume") << false;
    QTest::newRow("across volumes") << true;
}

// A read-only page moves within a volume and across volumes alike, and its
// new place keeps the attribute.
void TestWindowsFiles::movesAReadOnlyPage()
{
    QFETCH(bool, across);
    const QString volume = across ? secondVolume() : QString();
    if (across && volume.isEmpty())
        QSKIP("no folder on a second volume: set PAGES_SECOND_VOLUME");
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    QVERIFY(::SetFileAttributesW(wide(from).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto writable = qScopeGuard([&] {
        ::SetFileAttributesW(wide(from).c_str(), FILE_ATTRIBUTE_NORMAL);
        ::SetFileAttributesW(wide(to).c_str(), FILE_ATTRIBUTE_NORMAL);
    });
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(moveFile(from, to), std::error_code());
    QCOMPARE(entriesOf(source.path()), QStringList());
    QCOMPARE(destination.contents(QStringLiteral("1.htm")), page);
    QVERIFY(attributesOf(to) & FILE_ATTRIBUTE_READONLY);
}

// A companion folder's copy gets the times and attributes of the folder it
// copies, as the stamp read from that folder holds them.
void TestWindowsFiles::aFolderCopyTakesItsStamp()
{
    const TestFolder source, destination;
    QVERIFY(QDir(source.path()).mkdir(QStringLiteral("pics")));
    const QString from = source.path(QStringLiteral("pics"));
    const FILETIME accessed{0x9abcd000u, 0x01d12345u};
    const FILETIME written{0x12345600u, 0x01d00000u};
    {
        const Handle folder = holdOpen(from, FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        QVERIFY(folder);
        QVERIFY(::SetFileTime(folder.get(), nullptr, &accessed, &written));
    }
    QVERIFY(::SetFileAttributesW(wide(from).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const HeldTree sourceTree(source.path());
    const HeldTree copyTree(destination.path());
    const std::optional<FolderStamp> stamp = sourceTree.stampOf(QStringLiteral("pics"));
    QVERIFY(stamp);
    QCOMPARE(copyTree.makeFolder(QStringLiteral("pics")), std::error_code());
    QCOMPARE(copyTree.applyStamp(QStringLiteral("pics"), *stamp, sourceTree), std::error_code());
    const QString to = destination.path(QStringLiteral("pics"));
    WIN32_FILE_ATTRIBUTE_DATA copy{};
    QVERIFY(::GetFileAttributesExW(wide(to).c_str(), GetFileExInfoStandard, &copy));
    QCOMPARE(ticks(copy.ftLastWriteTime), ticks(written));
    QCOMPARE(ticks(copy.ftLastAccessTime), ticks(accessed));
    QVERIFY(copy.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

void TestWindowsFiles::aFailedStepLeavesThePageWhole_data()
{
    QTest::addColumn<MoveStep>("failing");
    QTest::addColumn<MoveStep>("alsoFailing"); // an undoing step, or the same again
    QTest::addColumn<bool>("copyStays");
    QTest::addColumn<bool>("sourceStranded"); // under its hidden claim name
    const MoveStep steps[] = {MoveStep::OpenSource,
                              MoveStep::CheckSourceFolder,
                              MoveStep::CreateCopy,
                              MoveStep::WriteCopy,
                              MoveStep::KeepModeAndTimes,
                              MoveStep::SyncCopy,
                              MoveStep::CheckCopy,
                              MoveStep::CloseCopy,
                              MoveStep::Publish,
                              MoveStep::SyncTarget,
                              MoveStep::CheckSourceUnchanged,
                              MoveStep::ClaimSource,
                              MoveStep::CheckClaim,
                              MoveStep::DeleteClaim};
    for (const MoveStep step : steps)
        QTest::newRow(describe(step)) << step << step << false << false;
    QTest::newRow("delete, then put back")
        << MoveStep::DeleteClaim << MoveStep::PutBackSource << true << true;
    QTest::newRow("sync the target, then withdraw")
        << MoveStep::SyncTarget << MoveStep::WithdrawCopy << true << false;
}

// Whatever step fails, the page stands whole under its own name, or, where
// undoing failed too, in both places; never nowhere.
void TestWindowsFiles::aFailedStepLeavesThePageWhole()
{
    QFETCH(MoveStep, failing);
    QFETCH(MoveStep, alsoFailing);
    QFETCH(bool, copyStays);
    QFETCH(bool, sourceStranded);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    const QByteArray large(3 << 20, 'p'); // several blocks
    source.write(QStringLiteral("a.htm"), large);
    const std::error_code injected = std::make_error_code(std::errc::io_error);
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        return step == failing || step == alsoFailing ? injected : std::error_code();
    });
    // The failure is told last, after what undoing left behind.
    if (alsoFailing != failing)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stays")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: cannot")));

    const std::error_code error =
        moveFile(source.path(QStringLiteral("a.htm")), destination.path(QStringLiteral("1.htm")));
    QCOMPARE(error, injected);
    const QStringList left = entriesOf(source.path());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().startsWith(QLatin1String(".moving-a.htm-")), sourceStranded);
    QCOMPARE(TestFolder::read(source.path(left.first())), large);
    QCOMPARE(entriesOf(destination.path()),
             copyStays ? QStringList{QStringLiteral("1.htm")} : QStringList());
    if (copyStays)
        QCOMPARE(destination.contents(QStringLiteral("1.htm")), large);
}

// Another program changed the page after its copy was put in place: the
// copy may be the only one of the bytes moved, so it stays, and so does the
// page.
void TestWindowsFiles::aPageChangedMeanwhileStaysWithItsCopy()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::ClaimSource)
            return std::error_code();
        // Times can be set without write sharing, as a backup tool sets them.
        const Handle other = holdOpen(from, FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        const FILETIME later{0x1000, 0x01e00000};
        if (!other || !::SetFileTime(other.get(), nullptr, nullptr, &later))
            return std::make_error_code(std::errc::operation_not_permitted);
        return std::error_code();
    });
    // With other times the file at the name may as well be another one
    // that took the page's index: the claim takes nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("withdraw the copy")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("failed: cannot claim the source")));
    const std::error_code error = moveFile(from, destination.path(QStringLiteral("1.htm")));
    QVERIFY(error == MoveError::NotTheFileCopied);
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(destination.contents(QStringLiteral("1.htm")), page);
}

// A writable view of a file outlives the handle it was made from, and Windows
// then lets the move open the file without write sharing; the bytes written
// through the view meanwhile must keep the page where it is. Wine counts the
// view as a writer and refuses the move at once.
void TestWindowsFiles::aPageWrittenThroughAViewStays()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source, destination(volume);
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    char* view = nullptr;
    {
        const Handle file = holdOpen(from, GENERIC_READ | GENERIC_WRITE, 0);
        QVERIFY(file);
        const Handle mapping(
            ::CreateFileMappingW(file.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr));
        QVERIFY(mapping);
        view = static_cast<char*>(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
        QVERIFY(view);
    }
    const auto unmap = qScopeGuard([view] { ::UnmapViewOfFile(view); });
    bool written = false;
    const MoveStepFaults faults([view, &written](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::ClaimSource) {
            written = true;
            view[1] = 'H';
            ::FlushViewOfFile(view, 0);
        }
        return std::error_code();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: cannot")));
    QVERIFY(moveFile(from, destination.path(QStringLiteral("1.htm"))));
    QByteArray changed = page;
    if (written)
        changed[1] = 'H';
    const QStringList left = entriesOf(source.path());
    QCOMPARE(left.size(), 1);
    QCOMPARE(TestFolder::read(source.path(left.first())), changed);
    // The copy holds the only bytes of the page as it was: it stays.
    QCOMPARE(entriesOf(destination.path()),
             written ? QStringList{QStringLiteral("1.htm")} : QStringList());
    if (written)
        QCOMPARE(destination.contents(QStringLiteral("1.htm")), page);
}

// What another program does at the target while a page moves there.
enum class Theirs {
    Made,          // makes its own file there, moving what stands there aside first where told
    SavedInPlace,  // saves over the copy through its name: same file, same length, new time
    SavedTimeKept, // saves a longer file in place and sets the copy's last write time back
    // Deletes the copy and saves its own of the same length, which takes the
    // copy's index; and then sets the copy's last write time on it.
    SavedAnew,
    SavedAnewTimeKept,
    SavedByRename, // writes beside it and renames over it, as most programs save
    Deleted,       // deletes the copy
    LinkedAside,   // moves the copy aside and puts a link to it in its place (below Wine)
};

bool setLastWrite(const QString& path, const FILETIME& time)
{
    const Handle file = holdOpen(path, FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    return file && ::SetFileTime(file.get(), nullptr, nullptr, &time);
}

quint64 indexOf(const QString& path)
{
    const Handle file = holdOpen(path, FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.get(), &information))
        return 0;
    return (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

Q_DECLARE_METATYPE(Theirs)

void TestWindowsFiles::identityTellsFilesApart_data()
{
    QTest::addColumn<FileIdentity>("other");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<bool>("sameIndex");
    const FileIdentity seen{7, 42, 19, 1000, 900, 1100, FILE_ATTRIBUTE_ARCHIVE};
    const auto changed = [&](auto change) {
        FileIdentity other = seen;
        change(other);
        return other;
    };
    QTest::newRow("the same") << seen << true << true;
    // A rename sets the change time, and attributes are no content.
    QTest::newRow("renamed") << changed([](FileIdentity& i) { i.changed = 1200; }) << true << true;
    QTest::newRow("made hidden") << changed([](FileIdentity& i) {
        i.attributes |= FILE_ATTRIBUTE_HIDDEN;
    }) << true << true;
    QTest::newRow("another volume")
        << changed([](FileIdentity& i) { i.volume = 8; }) << false << false;
    QTest::newRow("another index")
        << changed([](FileIdentity& i) { i.index = 43; }) << false << false;
    // Another file under a handed-on index, or the same one written.
    QTest::newRow("another size") << changed([](FileIdentity& i) { i.size = 20; }) << false << true;
    QTest::newRow("written later")
        << changed([](FileIdentity& i) { i.written = 1001; }) << false << true;
    QTest::newRow("created later")
        << changed([](FileIdentity& i) { i.created = 901; }) << false << true;
}

// What tells a file from another under the same index, and what does not.
void TestWindowsFiles::identityTellsFilesApart()
{
    QFETCH(FileIdentity, other);
    QFETCH(bool, sameFile);
    QFETCH(bool, sameIndex);
    const FileIdentity seen{7, 42, 19, 1000, 900, 1100, FILE_ATTRIBUTE_ARCHIVE};
    QCOMPARE(seen.isSameFile(other), sameFile);
    QCOMPARE(other.isSameFile(seen), sameFile);
    QCOMPARE(seen.isSameIndex(other), sameIndex);
    QCOMPARE(seen == other, sameFile && other.changed == seen.changed);
}

void TestWindowsFiles::anotherProgramsFileIsNeverTaken_data()
{
    QTest::addColumn<MoveStep>("step");  // at which another program acts at the target
    QTest::addColumn<Theirs>("theirs");  // and what it does there
    QTest::addColumn<bool>("copyAside"); // and moves the copy already there aside
    QTest::addColumn<bool>("theyGetIn"); // whether the system lets it
    QTest::addColumn<QString>("failed"); // the step the move reports; empty where it moves
    using enum Theirs;
    QTest::newRow("made just before the copy is put in place")
        << MoveStep::Publish << Made << false << true << QStringLiteral("put the copy in place");
    QTest::newRow("put in the copy's place before it is withdrawn")
        << MoveStep::WithdrawCopy << Made << true << true
        << QStringLiteral("sync the target folder");
    // Before the claim's check: a file index alone would take each for the
    // copy, the last even by its index, handed on by the file system.
    QTest::newRow("saved over in place before the claim's check")
        << MoveStep::CheckClaim << SavedInPlace << false << true
        << QStringLiteral("check the claimed source");
    QTest::newRow("saved over longer, its time set back, before the claim's check")
        << MoveStep::CheckClaim << SavedTimeKept << false << true
        << QStringLiteral("check the claimed source");
    QTest::newRow("saved anew under the copy's index before the claim's check")
        << MoveStep::CheckClaim << SavedAnew << false << true
        << QStringLiteral("check the claimed source");
    QTest::newRow("saved anew under the copy's index and time before the claim's check")
        << MoveStep::CheckClaim << SavedAnewTimeKept << false << true
        << QStringLiteral("check the claimed source");
    // Wine follows the link to the copy: only the name the handle was
    // opened at tells, at the claim's check and again at the withdrawal.
    QTest::newRow("moved aside, a link to it in its place, before the claim's check")
        << MoveStep::CheckClaim << LinkedAside << false << true
        << QStringLiteral("check the claimed source");
    // From the claim's check to the source's deletion the copy is held, so
    // that none of these gets in.
    QTest::newRow("saved over by a rename before the source is deleted")
        << MoveStep::DeleteClaim << SavedByRename << false << false << QString();
    QTest::newRow("saved over in place before the source is deleted")
        << MoveStep::DeleteClaim << SavedInPlace << false << false << QString();
    QTest::newRow("deleted before the source is deleted")
        << MoveStep::DeleteClaim << Deleted << false << false << QString();
}

// Another program acts at the target while the move runs: the move neither
// replaces nor deletes its file, and the page never ends up nowhere. The
// target is on the temporary folder's volume, whose file system hands a
// freed file index on at once (NTFS, and ext4 under Wine).
void TestWindowsFiles::anotherProgramsFileIsNeverTaken()
{
    QFETCH(MoveStep, step);
    QFETCH(Theirs, theirs);
    QFETCH(bool, copyAside);
    QFETCH(bool, theyGetIn);
    QFETCH(QString, failed);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    if (theirs == Theirs::LinkedAside && !runsUnderWine())
        QSKIP("no file system below the system's own");
    if (theirs == Theirs::SavedAnewTimeKept && runsUnderWine())
        QSKIP("Wine gives a file's last write time for its creation time: only the bytes would "
              "tell this file from the copy");
    const TestFolder source(volume), destination;
    source.write(QStringLiteral("a.htm"), page);
    const QString to = destination.path(QStringLiteral("1.htm"));
    const QString aside = destination.path(QStringLiteral("aside.htm"));
    const QByteArray longer = ::theirs + "!";
    const QByteArray saved = theirs == Theirs::SavedTimeKept ? longer : ::theirs;
    QCOMPARE(saved.size() == page.size(), theirs != Theirs::SavedTimeKept);
    const std::error_code injected = std::make_error_code(std::errc::io_error);
    std::optional<bool> gotIn;
    bool indexHandedOn = false;
    const auto act = [&]() -> bool {
        switch (theirs) {
        case Theirs::Made:
            if (copyAside && !::MoveFileExW(wide(to).c_str(), wide(aside).c_str(), 0))
                return false;
            return writeWhole(to, saved);
        case Theirs::SavedInPlace:
            return writeWhole(to, saved);
        case Theirs::SavedTimeKept: {
            const FILETIME copyWritten = lastWriteOf(to);
            return writeWhole(to, saved) && setLastWrite(to, copyWritten);
        }
        case Theirs::SavedAnew:
        case Theirs::SavedAnewTimeKept: {
            const FILETIME copyWritten = lastWriteOf(to);
            const quint64 copyIndex = indexOf(to);
            for (int attempt = 0; attempt < 20 && !indexHandedOn; ++attempt) {
                if (!::DeleteFileW(wide(to).c_str()) || !writeWhole(to, saved))
                    return false;
                indexHandedOn = indexOf(to) == copyIndex;
            }
            return theirs == Theirs::SavedAnew || setLastWrite(to, copyWritten);
        }
        case Theirs::SavedByRename: {
            const QString draft = destination.path(QStringLiteral("their-save.tmp"));
            testfiles::writeFile(draft, saved);
            const bool renamed =
                ::MoveFileExW(wide(draft).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING);
            if (!renamed)
                QFile::remove(draft);
            return renamed;
        }
        case Theirs::Deleted:
            return ::DeleteFileW(wide(to).c_str());
        case Theirs::LinkedAside:
            return ::MoveFileExW(wide(to).c_str(), wide(aside).c_str(), 0) &&
                   makeLinkBelowWine(QStringLiteral("aside.htm"), to).isEmpty();
        }
        return false;
    };
    const MoveStepFaults faults([&](MoveStep at, const NewNamePaths&) {
        if (at == MoveStep::SyncTarget && copyAside)
            return injected; // so that the move undoes
        if (at == step && !gotIn)
            gotIn = act();
        return std::error_code();
    });
    if (copyAside || step == MoveStep::CheckClaim)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("withdraw the copy")));
    if (!failed.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("failed: cannot ") + failed));
    const std::error_code error = moveFile(source.path(QStringLiteral("a.htm")), to);
    if ((theirs == Theirs::SavedAnew || theirs == Theirs::SavedAnewTimeKept) && !indexHandedOn)
        QSKIP("the file system handed the copy's index on to no new file");
    QCOMPARE(gotIn, std::optional<bool>(theyGetIn));
    QCOMPARE(bool(error), !failed.isEmpty());
    QStringList atTarget;
    if (theirs != Theirs::Deleted || !theyGetIn)
        atTarget << QStringLiteral("1.htm");
    if (copyAside || theirs == Theirs::LinkedAside)
        atTarget << QStringLiteral("aside.htm");
    QCOMPARE(entriesOf(destination.path()), atTarget);
    if (theirs == Theirs::LinkedAside) {
        QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
        QCOMPARE(destination.contents(QStringLiteral("aside.htm")), page);
    } else if (theyGetIn) {
        QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
        QCOMPARE(destination.contents(QStringLiteral("1.htm")), saved);
    } else {
        QCOMPARE(entriesOf(source.path()), QStringList());
        QCOMPARE(destination.contents(QStringLiteral("1.htm")), page);
    }
}

void TestWindowsFiles::handlesNamesOutsideTheCodePage()
{
    const QString name = QString::fromUtf8("页面 \xf0\x9f\x98\x80 ёж.htm");
    const TestFolder folder;
    folder.write(name, page);
    QCOMPARE(sortedFinds(folder.path()), QStringList{name});
    QCOMPARE(readPageText(folder.path(name), noLimit), page);
    QCOMPARE(moveFile(folder.path(name), folder.path(QStringLiteral("1.htm"))), std::error_code());
    QCOMPARE(moveFile(folder.path(QStringLiteral("1.htm")), folder.path(name)), std::error_code());
    QCOMPARE(folder.contents(name), page);
    const QString volume = secondVolume();
    if (volume.isEmpty())
        QSKIP("no folder on a second volume: set PAGES_SECOND_VOLUME");
    const TestFolder destination(volume);
    QCOMPARE(moveFile(folder.path(name), destination.path(name)), std::error_code());
    QCOMPARE(destination.contents(name), page);
    QCOMPARE(entriesOf(folder.path()), QStringList());
}

void TestWindowsFiles::handlesLongPaths()
{
    const TestFolder folder;
    QString deep = folder.path();
    for (int level = 0; deep.size() < 400; ++level) {
        const QString part = QString(60, QLatin1Char('d')) + QString::number(level);
        QVERIFY(QDir(deep).mkdir(part));
        deep = composePath(deep, part);
    }
    const QString path = composePath(deep, QStringLiteral("a.htm"));
    QVERIFY(path.size() > MAX_PATH);
    testfiles::writeFile(path, page);

    QCOMPARE(sortedFinds(deep), QStringList{QStringLiteral("a.htm")});
    QCOMPARE(readPageText(path, noLimit), page);
    QVERIFY(pathExists(path));
    QVERIFY(namesSameFile(path, path));
    QCOMPARE(moveFile(path, composePath(deep, QStringLiteral("1.htm"))), std::error_code());
    QCOMPARE(replaceFile(deep, QStringLiteral("index.html"), page), std::error_code());
    QCOMPARE(sortedFinds(deep),
             (QStringList{QStringLiteral("1.htm"), QStringLiteral("index.html")}));
    QCOMPARE(testfiles::read(composePath(deep, QStringLiteral("index.html"))), page);
}

void TestWindowsFiles::roundTripsEveryUtf16Name()
{
    const QString names[] = {
        QString::fromUtf8("тема.htm"),
        QString::fromUcs4(U"\U0001F600.htm"),
        QString(QChar(0xD800)) + QStringLiteral(".htm"), // a lone surrogate, as NTFS allows
        QStringLiteral("a") + QChar(0xDFFF),
        QString(QChar(0xDC80)) + QChar(0xDCFF),
    };
    for (const QString& name : names)
        QCOMPARE(decodeFileName(encodeFileName(name)), name);
    // A link's bytes are what a browser reads a percent-encoded name as.
    QCOMPARE(encodeFileName(QString::fromUtf8("тема.htm")), QByteArray("тема.htm"));
}

void TestWindowsFiles::replacesTheIndexWhole()
{
    const TestFolder folder;
    folder.write(QStringLiteral("index.html"), theirs);
    QCOMPARE(replaceFile(folder.path(), QStringLiteral("index.html"), page), std::error_code());
    QCOMPARE(folder.contents(QStringLiteral("index.html")), page);
    // One held without delete sharing cannot be replaced; it stays as it was.
    {
        const Handle reader =
            holdOpen(folder.path(QStringLiteral("index.html")), GENERIC_READ, FILE_SHARE_READ);
        QVERIFY(reader);
        QVERIFY(replaceFile(folder.path(), QStringLiteral("index.html"), theirs));
    }
    QCOMPARE(folder.contents(QStringLiteral("index.html")), page);
    QVERIFY(replaceFile(folder.path(QStringLiteral("missing")), QStringLiteral("index.html"),
                        page) == std::errc::no_such_file_or_directory);
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("index.html")});
}

void TestWindowsFiles::leavesAnIndexHeldForWriting_data()
{
    QTest::addColumn<DWORD>("sharing");
    QTest::addColumn<std::error_code>("reason");
    // Qt's own files share reading and writing but not deletion: the name
    // cannot be set aside.
    QTest::newRow("sharing reading and writing")
        << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)
        << std::error_code(ERROR_SHARING_VIOLATION, std::system_category());
    // Set aside, it is seen by the share mode of the watch and comes back.
    QTest::newRow("sharing everything")
        << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
        << std::error_code(ReplaceError::OpenForWriting);
}

// A program writing into the old index keeps it at its name, whatever it
// shares, and no hidden file is left.
void TestWindowsFiles::leavesAnIndexHeldForWriting()
{
    QFETCH(DWORD, sharing);
    QFETCH(std::error_code, reason);
    const TestFolder folder;
    folder.write(QStringLiteral("index.html"), theirs);
    {
        const Handle writer =
            holdOpen(folder.path(QStringLiteral("index.html")), GENERIC_WRITE, sharing);
        QVERIFY(writer);
        QCOMPARE(replaceFile(folder.path(), QStringLiteral("index.html"), page), reason);
    }
    QCOMPARE(folder.contents(QStringLiteral("index.html")), theirs);
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("index.html")});
}

QTEST_APPLESS_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"
