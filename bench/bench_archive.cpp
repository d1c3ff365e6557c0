// What a user waits for: the batch and the index through the real window,
// timed from the click until the window has shown the result and repainted,
// side by side with the I/O floor of the same work done with plain system
// calls on a copy of the same corpus. Every figure is the median of several
// runs, warm and cold (each page's cache dropped first). Then the same batch
// onto another file system, and the odd pages a hostile user might save,
// each beside a plain page of its size. Across file systems every figure is
// given against the same copy-and-delete without syncs.
//
//   bench_archive [--large] [--pages N]... [--folder DIR] [--runs N]
//                 [--cross-folder DIR] [--line-kib N] [--meta-kib N]
//                 [--huge-mib N] [--body-kib N] [--hostile-mib N] [--no-odd]
//                 [--no-cross] [--no-archive] [--no-cold]
//
// Without --pages it runs 1,000 and 10,000 pages; --large adds 100,000. The
// odd pages default to sizes that keep a run short; full-size odd pages come
// from --line-kib 1024 --meta-kib 1024 --huge-mib 512 --body-kib 65536, and
// the hostile ones (N MiB of lone CRs, N/4 MiB of line feeds, an N MiB
// digital name, a title of 3.75 N MiB of "<") at full size from
// --hostile-mib 16. --no-archive runs the odd pages alone; --no-cold leaves
// the cold runs out, for a profile of the warm ones.
// It exits with 2 when a check of its own fails.

#include "folders/PageFileScan.h"
#include "pages/PageAnalysis.h"
#include "pages/PageCharset.h"
#include "platform/Cp1251.h"
#include "platform/FileMove.h"
#include "platform/posix/PosixFiles.h"
#include "window/Dialogs.h"
#include "window/PageBodyView.h"
#include "window/TDirectoryEdit.h"
#include "window/TForm1.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "CHECK FAILED: %s %s\n", what, qPrintable(detail));
    std::exit(2);
}

// Answers every confirmation with Yes; any other box during a run is a failure.
class NoDialogs final : public Dialogs {
public:
    void message(QWidget*, const QString& text) override { fail("unexpected box:", text); }
    bool confirm(QWidget*, const QString&) override { return true; }
    void errorReport(QWidget*, const QString& text) override { fail("unexpected error:", text); }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

// ---------------------------------------------------------------- corpus

constexpr qsizetype pageSize = 50 * 1024;
constexpr int firstNumber = 100000;

QString pageName(int page)
{
    return QStringLiteral("forum9.cgi_read=%1.htm").arg(page);
}

QByteArray cp1251(const QString& text)
{
    return encodeCp1251WithReferences(text);
}

// A saved topic page of about 50 KB with a Cyrillic title: the forum marker,
// posts behind end markers, the digital name behind the last one; CR LF and
// LF mixed. One page in four declares no charset, as many saved pages do.
QByteArray topicPage(int number, QRandomGenerator& random)
{
    static const QByteArray post =
        cp1251(QStringLiteral("Сообщение участника форума о погоде, дорогах и новостях города. "));
    const QByteArray title = cp1251(QStringLiteral("Тема номер ")) + QByteArray::number(number);
    const QByteArray meta = number % 4 == 0 ? QByteArray()
                                            : "<meta http-equiv=\"Content-Type\" content=\"text/"
                                              "html; charset=windows-1251\">\r\n";
    QByteArray page = "<html><head>\r\n" + meta + "<title>" + title + "</title></head>\r\n<body>\n";
    page += "<a href=\"/cgi-bin/forum/forum9.cgi?read=" + QByteArray::number(number) + "\">\r\n";
    while (page.size() < pageSize) {
        page += "<p>";
        for (int repeat = 1 + int(random.bounded(8)); repeat > 0; --repeat)
            page += post;
        page += random.bounded(2) ? "\r\n" : "\n";
        if (random.bounded(4) == 0)
            page += "<!---end--->\r\n";
    }
    return page + "<!---end---><!--- " + QByteArray::number(number) + ".htm --->\n</body></html>";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write", path);
}

QString joined(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        fail("cannot make folder", path);
}

// The same pages in every one of the folders.
void makeCorpus(const QStringList& folders, int pages)
{
    QRandomGenerator random(pages);
    for (const QString& folder : folders)
        makeFolder(folder);
    for (int page = 0; page < pages; ++page) {
        const QByteArray bytes = topicPage(firstNumber + page, random);
        for (const QString& folder : folders)
            writeFile(joined(folder, pageName(page)), bytes);
    }
}

// Puts the moved pages back under their saved names, for the next run.
void restoreCorpus(const QString& source, const QString& destination, int pages)
{
    QFile::remove(joined(destination, QStringLiteral("index.html")));
    QFile::remove(joined(destination, QStringLiteral("floor-index.html")));
    for (int page = 0; page < pages; ++page) {
        const QString moved = joined(destination, QStringLiteral("%1.htm").arg(firstNumber + page));
        const QString saved = joined(source, pageName(page));
        if (::rename(encoded(moved).constData(), encoded(saved).constData()) != 0) {
            // Across file systems the pages were copied: copy them back.
            QFile::remove(saved);
            if (!QFile::copy(moved, saved) || !QFile::remove(moved))
                fail("cannot restore", moved);
        }
    }
}

// Drops every file of the folder from the page cache.
void dropCache(const QString& folder)
{
    ::sync();
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const int fd = ::open(encoded(joined(folder, name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// ---------------------------------------------------------------- measuring

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Peak resident memory since the last reset, in MiB.
double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return time.tv_sec + time.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Measure {
    double seconds = 0;
    double peakMiB = 0;
    double cpuSeconds = 0;
};

Measure measure(const std::function<void()>& work)
{
    resetPeakMemory();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e9, peakMemoryMiB(), cpuSeconds() - cpuBefore};
}

// The median of each figure over the runs.
Measure median(std::vector<Measure> runs)
{
    const auto middle = [&runs](double Measure::*figure) {
        std::vector<double> values;
        for (const Measure& run : runs)
            values.push_back(run.*figure);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {middle(&Measure::seconds), middle(&Measure::peakMiB), middle(&Measure::cpuSeconds)};
}

// Counts the paint events of a widget, so that a handler's time can end only
// once the window has shown its result.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// ---------------------------------------------------------------- the window

template <typename Control> Control* control(TForm1& form, const char* name)
{
    Control* const found = form.findChild<Control*>(QLatin1String(name));
    if (found == nullptr)
        fail("no control", QLatin1String(name));
    return found;
}

// The window as a user meets it: shown, exposed, with the log's repaints counted.
class Window {
public:
    Window() : m_form(std::make_unique<NoDialogs>())
    {
        m_form.show();
        if (!QTest::qWaitForWindowExposed(&m_form))
            fail("the window was never exposed");
        m_logPaints = std::make_unique<PaintCounter>(
            control<QAbstractScrollArea>(m_form, "LogMemo")->viewport());
        control<QLineEdit>(m_form, "forum_num")->setText(QStringLiteral("9"));
    }

    void setFolders(const QString& source, const QString& destination)
    {
        control<TDirectoryEdit>(m_form, "DirectoryEdit1")->setText(source);
        control<TDirectoryEdit>(m_form, "DirectoryEdit2")->setText(destination);
    }
    void setFiling(bool rename, bool move)
    {
        control<QCheckBox>(m_form, "RenameCheckBox")->setChecked(rename);
        control<QCheckBox>(m_form, "CheckBox1")->setChecked(move);
    }

    // Clicks the button and waits until the log has been repainted.
    void click(const char* button)
    {
        const int before = m_logPaints->count();
        control<QPushButton>(m_form, button)->click();
        QElapsedTimer waited;
        waited.start();
        while (m_logPaints->count() == before && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (m_logPaints->count() == before)
            fail("the log was never repainted after", QLatin1String(button));
    }

    QString bodyText() { return control<QPlainTextEdit>(m_form, "BodyMemo")->toPlainText(); }
    QPlainTextEdit& bodyBox() { return *control<QPlainTextEdit>(m_form, "BodyMemo"); }
    int listed() { return control<QListWidget>(m_form, "ListBox1")->count(); }

private:
    TForm1 m_form;
    std::unique_ptr<PaintCounter> m_logPaints;
};

// ---------------------------------------------------------------- floors

std::vector<QByteArray> pageNamesIn(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    DIR* const directory = ::opendir(folder.constData());
    if (directory == nullptr)
        fail("cannot list", QString::fromUtf8(folder));
    while (const dirent* entry = ::readdir(directory)) {
        if (QByteArrayView(entry->d_name).endsWith(".htm"))
            names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

// Reads a whole file; what it read ends the buffer's last piece.
ssize_t readWhole(const QByteArray& path, std::vector<char>& buffer)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ssize_t count = 0;
    ssize_t total = 0;
    while ((count = ::read(fd, buffer.data(), buffer.size())) > 0)
        total += count;
    ::close(fd);
    return total;
}

// The digital name at the end of a page whose last piece is in the buffer.
QByteArray digitalNameAtTheEnd(const std::vector<char>& buffer, ssize_t total)
{
    const ssize_t end = total % ssize_t(buffer.size());
    const QByteArray tail(buffer.data() + std::max<ssize_t>(0, end - 40),
                          std::min<ssize_t>(end, 40));
    const qsizetype open = tail.indexOf("<!--- ");
    return tail.mid(open + 6, tail.indexOf(" --->") - open - 6);
}

// The floor of the batch on one file system: list the folder, read each page
// once, rename it in place and move it.
void floorOfTheBatch(const QByteArray& source, const QByteArray& destination)
{
    std::vector<char> buffer(1 << 20);
    for (const QByteArray& name : pageNamesIn(source)) {
        const QByteArray path = source + '/' + name;
        const QByteArray digital = digitalNameAtTheEnd(buffer, readWhole(path, buffer));
        const QByteArray renamed = source + '/' + digital;
        ::rename(path.constData(), renamed.constData());
        ::rename(renamed.constData(), (destination + '/' + digital).constData());
    }
}

// The floor of the batch across file systems: read each page, write the
// copy, fsync it (unless durability is taken to be free), rename it into
// place, unlink the source.
struct FloorCopy {
    QByteArray hidden; // where it was written
    QByteArray target; // the name it is to take
};

// Reads one page and writes it to a hidden name in the destination, synced
// or not.
FloorCopy copyToAHiddenName(const QByteArray& path, const QByteArray& destination,
                            std::vector<char>& buffer, bool sync)
{
    const int in = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t count = ::read(in, buffer.data(), buffer.size());
    ::close(in);
    const QByteArray digital = digitalNameAtTheEnd(buffer, count);
    FloorCopy copy{destination + "/.copy-" + digital, destination + '/' + digital};
    const int out = ::open(copy.hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0 || writeEverything(out, QByteArrayView(buffer.data(), count)) ||
        (sync && ::fsync(out) != 0))
        fail("floor copy", QString::fromUtf8(copy.hidden));
    ::close(out);
    return copy;
}

void copyAndDelete(const QByteArray& source, const QByteArray& destination, bool syncs)
{
    std::vector<char> buffer(1 << 20);
    for (const QByteArray& name : pageNamesIn(source)) {
        const QByteArray path = source + '/' + name;
        const FloorCopy copy = copyToAHiddenName(path, destination, buffer, syncs);
        ::rename(copy.hidden.constData(), copy.target.constData());
        ::unlink(path.constData());
    }
}

// The least a durable move in groups can do: each group's pages copied
// unsynced, the target's file system synced once, the copies renamed into
// place, the target folder synced once, and only then the sources unlinked.
void groupedCopyAndDelete(const QByteArray& source, const QByteArray& destination)
{
    std::vector<char> buffer(1 << 20);
    const std::vector<QByteArray> names = pageNamesIn(source);
    const int folder = ::open(destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const size_t groupFiles = MoveGroup().capacity();
    for (size_t first = 0; first < names.size(); first += groupFiles) {
        const size_t end = std::min(names.size(), first + groupFiles);
        std::vector<FloorCopy> copies;
        for (size_t page = first; page < end; ++page)
            copies.push_back(
                copyToAHiddenName(source + '/' + names[page], destination, buffer, false));
        if (::syncfs(folder) != 0)
            fail("group floor sync", QString::fromUtf8(destination));
        for (const FloorCopy& copy : copies)
            ::rename(copy.hidden.constData(), copy.target.constData());
        if (::fsync(folder) != 0)
            fail("group floor folder sync", QString::fromUtf8(destination));
        for (size_t page = first; page < end; ++page)
            ::unlink((source + '/' + names[page]).constData());
    }
    ::close(folder);
}

// The engine's groups alone, without the analysis and the window: each page
// renamed to its digital name in place, then moved in groups.
void groupedMoves(const QString& source, const QString& destination)
{
    std::vector<char> buffer(1 << 20);
    MoveGroup group;
    const auto commit = [&group] {
        for (const std::error_code& error : group.commit())
            if (error)
                fail("group move:", QString::fromStdString(error.message()));
    };
    for (const QByteArray& name : pageNamesIn(encoded(source))) {
        const QByteArray path = encoded(source) + '/' + name;
        // The length read is handed on, as the batch hands on its own, so
        // that the group need not ask the file for it.
        const ssize_t length = readWhole(path, buffer);
        const QByteArray digital = digitalNameAtTheEnd(buffer, length);
        const QByteArray renamed = encoded(source) + '/' + digital;
        ::rename(path.constData(), renamed.constData());
        group.add(QFile::decodeName(renamed), joined(destination, QFile::decodeName(digital)),
                  qint64(length));
        if (group.isFull())
            commit();
    }
    commit();
}

// mv of every page at once, as a user would move them by hand; it keeps
// their saved names.
void moveByMv(const QString& source, const QString& destination, int pages)
{
    QStringList arguments{QStringLiteral("-t"), destination, QStringLiteral("--")};
    for (int page = 0; page < pages; ++page)
        arguments << joined(source, pageName(page));
    if (QProcess::execute(QStringLiteral("mv"), arguments) != 0)
        fail("mv failed into", destination);
}

// Puts pages moved by mv back, copied, for the next run.
void restoreAfterMv(const QString& source, const QString& destination, int pages)
{
    for (int page = 0; page < pages; ++page) {
        const QString moved = joined(destination, pageName(page));
        if (!QFile::copy(moved, joined(source, pageName(page))) || !QFile::remove(moved))
            fail("cannot restore", moved);
    }
}

void fsyncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

// The floor of the index: the first 8 KiB of every page, as the title
// reading reads them from a page with its title near the top, then one file
// written, synced, renamed into place and its folder synced.
void floorOfTheIndex(const QByteArray& folder)
{
    std::vector<char> buffer(8 * 1024);
    QByteArray index = "<h2>heading</h2>\r\n";
    for (const QByteArray& name : pageNamesIn(folder)) {
        const int fd = ::open((folder + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        index += "<a href=\"" + name + "\">" + QByteArray::number(qint64(count)) + "</a><br>\r\n";
    }
    const QByteArray temporary = folder + "/.floor-index.html-new";
    const int out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || writeEverything(out, index) || ::fsync(out) != 0)
        fail("floor index", QString::fromUtf8(temporary));
    ::close(out);
    ::rename(temporary.constData(), (folder + "/floor-index.html").constData());
    fsyncPath(folder, O_RDONLY | O_DIRECTORY);
}

// ---------------------------------------------------------------- reports

// The median of each run's ratio to the floor of the same run. This machine's
// speed drifts while a bench runs; one run's two figures share its moment.
double pairedRatio(const std::vector<Measure>& runs, const std::vector<Measure>& floors)
{
    std::vector<double> ratios;
    for (size_t run = 0; run < runs.size() && run < floors.size(); ++run)
        ratios.push_back(runs[run].seconds / floors[run].seconds);
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

void report(const char* what, int pages, const std::vector<Measure>& runs,
            const std::vector<Measure>& floors)
{
    const Measure run = median(runs);
    const Measure floor = median(floors);
    std::printf("%-14s %7d pages %8.3f s (cpu %7.3f) %7.1f us/page %5.2fx floor (paired %.2fx; "
                "%.3f s, cpu %.3f) peak %7.1f MiB (floor %.1f)\n",
                what, pages, run.seconds, run.cpuSeconds, run.seconds * 1e6 / pages,
                run.seconds / floor.seconds, pairedRatio(runs, floors), floor.seconds,
                floor.cpuSeconds, run.peakMiB, floor.peakMiB);
    std::fflush(stdout);
}

void checkMoved(const QString& folder, int pages)
{
    const qsizetype moved = QDir(folder).entryList({QStringLiteral("1*.htm")}, QDir::Files).size();
    if (moved != pages)
        fail("pages moved:", QStringLiteral("%1 of %2 in %3").arg(moved).arg(pages).arg(folder));
}

// The index holds the heading, the charset and one CR LF line per page, and a page's
// Cyrillic title, whether or not the page declares its charset.
void checkIndex(const QString& folder, int pages)
{
    QFile file(joined(folder, QStringLiteral("index.html")));
    if (!file.open(QIODevice::ReadOnly))
        fail("no index in", folder);
    const QByteArray index = file.readAll();
    if (index.count("\r\n") != pages + 2 || index.count('\n') != pages + 2)
        fail("index lines in", folder);
    for (const int number : {firstNumber, firstNumber + 1}) {
        if (pages > number - firstNumber &&
            !index.contains(">" + cp1251(QStringLiteral("Тема номер ")) +
                            QByteArray::number(number) + "</a>"))
            fail("index title of", QString::number(number));
    }
}

// ---------------------------------------------------------------- archive runs

struct Options {
    QList<int> sizes;
    QString base = QDir::tempPath();
    QString crossBase = QStringLiteral("/dev/shm");
    int runs = 3;
    qsizetype lineBytes = 32 * 1024;
    qsizetype metaBytes = 256 * 1024;
    qsizetype hugeBytes = 8 * 1024 * 1024;
    qsizetype bodyBytes = 256 * 1024;
    qsizetype hostileBytes = 1024 * 1024;
    bool odd = true;
    bool cross = true;
    bool archive = true;
    bool cold = true;
};

struct Side {
    QString source;
    QString destination;
};

Side sideOf(const QString& root, const char* run)
{
    const QString folder = joined(root, QLatin1String(run));
    return {joined(folder, QStringLiteral("src")), joined(folder, QStringLiteral("dst"))};
}

// The runs on one corpus, warm or cold; each run starts from the saved pages.
void measureArchive(const Options& options, const QString& root, int pages, bool cold)
{
    const Side floor = sideOf(root, "floor");
    const Side window = sideOf(root, "window");
    const Side core = sideOf(root, "core");
    Window form;
    form.setFolders(window.source, window.destination);
    form.setFiling(true, true);
    const auto prepare = [cold](const QString& folder) {
        if (cold)
            dropCache(folder);
    };

    std::map<std::string, std::vector<Measure>> figures;
    for (int run = 0; run < options.runs; ++run) {
        if (run > 0 || cold) {
            for (const Side& side : {floor, window, core})
                restoreCorpus(side.source, side.destination, pages);
        }
        prepare(floor.source);
        figures["batch floor"].push_back(
            measure([&] { floorOfTheBatch(encoded(floor.source), encoded(floor.destination)); }));
        prepare(window.source);
        // The batch is the fill and "Анализ"; each is also given alone, so
        // that a change to one shows apart from the other's noise.
        const Measure fill = measure([&] { form.click("Button1"); });
        const Measure analysis = measure([&] { form.click("Button2"); });
        figures["fill"].push_back(fill);
        figures["analysis"].push_back(analysis);
        figures["batch"].push_back({fill.seconds + analysis.seconds,
                                    std::max(fill.peakMiB, analysis.peakMiB),
                                    fill.cpuSeconds + analysis.cpuSeconds});
        // Every page was moved away, so every item left the list.
        if (form.listed() != 0)
            fail("pages still listed:", QString::number(form.listed()));
        prepare(core.source);
        int claimedMoves = 0;
        figures["core"].push_back(measure([&] {
            const PageFiling filing =
                PlanPageFiling({core.source, QStringLiteral("9"), true, true, core.destination});
            for (const QString& name : ScanPageFilesSilently(core.source))
                claimedMoves += AnalysePage(filing, name, [](const QString&) {}).moved;
        }));
        if (claimedMoves != pages)
            fail("pages the analysis says it moved:", QString::number(claimedMoves));
        checkMoved(floor.destination, pages);
        checkMoved(window.destination, pages);
        checkMoved(core.destination, pages);
    }
    // The index runs once the batches are done: a window that wrote an index
    // writes it again after each later batch that changes its folder, so
    // the batch's figure would hold the index's too.
    for (int run = 0; run < options.runs; ++run) {
        prepare(floor.destination);
        figures["index floor"].push_back(
            measure([&] { floorOfTheIndex(encoded(floor.destination)); }));
        prepare(window.destination);
        figures["index"].push_back(measure([&] { form.click("Button4"); }));
        checkIndex(window.destination, pages);
    }
    const QLatin1String suffix(cold ? " cold" : "");
    report(qPrintable(QStringLiteral("batch") + suffix), pages, figures["batch"],
           figures["batch floor"]);
    report(qPrintable(QStringLiteral("  fill") + suffix), pages, figures["fill"],
           figures["batch floor"]);
    report(qPrintable(QStringLiteral("  analysis") + suffix), pages, figures["analysis"],
           figures["batch floor"]);
    report(qPrintable(QStringLiteral("core") + suffix), pages, figures["core"],
           figures["batch floor"]);
    report(qPrintable(QStringLiteral("index") + suffix), pages, figures["index"],
           figures["index floor"]);
}

void runArchive(const Options& options, int pages)
{
    const QString root = options.base + QStringLiteral("/bench-archive-%1").arg(pages);
    QDir(root).removeRecursively();
    QStringList sources;
    for (const char* run : {"floor", "window", "core"}) {
        const Side side = sideOf(root, run);
        sources << side.source;
        makeFolder(side.destination);
    }
    makeCorpus(sources, pages);
    ::sync();
    measureArchive(options, root, pages, false);
    if (options.cold)
        measureArchive(options, root, pages, true);
    QDir(root).removeRecursively();
}

// The batch with its source here and its destination on another file system,
// beside the engine's groups alone, the copy-and-delete with and without its
// syncs, the same in durable groups, and mv.
void runAcrossFileSystems(const Options& options, int pages)
{
    const QString root = options.base + QStringLiteral("/bench-cross-%1").arg(pages);
    const QString away = options.crossBase + QStringLiteral("/bench-cross-%1").arg(pages);
    makeFolder(away);
    struct stat here {};
    struct stat there {};
    makeFolder(root);
    if (::stat(encoded(root).constData(), &here) != 0 ||
        ::stat(encoded(away).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        std::printf("across file systems: %s and %s are one file system; skipped\n",
                    qPrintable(root), qPrintable(away));
        QDir(away).removeRecursively();
        return;
    }
    QDir(root).removeRecursively();
    QDir(away).removeRecursively();
    const auto sideNamed = [&](const char* name) {
        return Side{joined(root, QLatin1String(name)), joined(away, QLatin1String(name))};
    };
    const Side floor = sideNamed("floor");
    const Side unsynced = sideNamed("unsynced");
    const Side groupFloor = sideNamed("group-floor");
    const Side grouped = sideNamed("grouped");
    const Side window = sideNamed("window");
    const Side mv = sideNamed("mv");
    QStringList sources;
    for (const Side& side : {floor, unsynced, groupFloor, grouped, window, mv}) {
        sources << side.source;
        makeFolder(side.destination);
    }
    makeCorpus(sources, pages);
    ::sync();

    Window form;
    form.setFolders(window.source, window.destination);
    form.setFiling(true, true);
    std::map<std::string, std::vector<Measure>> figures;
    for (int run = 0; run < options.runs; ++run) {
        if (run > 0) {
            for (const Side& side : {floor, unsynced, groupFloor, grouped, window})
                restoreCorpus(side.source, side.destination, pages);
            restoreAfterMv(mv.source, mv.destination, pages);
        }
        // Each run starts with nothing left to write back from the last.
        ::sync();
        figures["floor"].push_back(measure(
            [&] { copyAndDelete(encoded(floor.source), encoded(floor.destination), true); }));
        ::sync();
        figures["unsynced"].push_back(measure([&] {
            copyAndDelete(encoded(unsynced.source), encoded(unsynced.destination), false);
        }));
        ::sync();
        figures["group floor"].push_back(measure([&] {
            groupedCopyAndDelete(encoded(groupFloor.source), encoded(groupFloor.destination));
        }));
        ::sync();
        figures["grouped"].push_back(
            measure([&] { groupedMoves(grouped.source, grouped.destination); }));
        ::sync();
        figures["batch"].push_back(measure([&] {
            form.click("Button1");
            form.click("Button2");
        }));
        ::sync();
        figures["mv"].push_back(measure([&] { moveByMv(mv.source, mv.destination, pages); }));
        for (const Side& side : {floor, unsynced, groupFloor, grouped, window})
            checkMoved(side.destination, pages);
    }
    const std::vector<Measure>& unsyncedFloor = figures["unsynced"];
    report("batch across", pages, figures["batch"], unsyncedFloor);
    report("groups across", pages, figures["grouped"], unsyncedFloor);
    report("fsync floor", pages, figures["floor"], unsyncedFloor);
    report("group floor", pages, figures["group floor"], unsyncedFloor);
    report("mv across", pages, figures["mv"], unsyncedFloor);
    // The least a durable move needs is the group floor: the batch and the
    // engine's groups against it too.
    report("batch / group", pages, figures["batch"], figures["group floor"]);
    report("groups / group", pages, figures["grouped"], figures["group floor"]);
    QDir(root).removeRecursively();
    QDir(away).removeRecursively();
}

// ---------------------------------------------------------------- odd pages

// Writes a page of the given size made of a head and a repeated fill.
void writeLargePage(const QString& path, const QByteArray& head, const QByteArray& fill,
                    qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        fail("cannot write", path);
    QByteArray chunk = fill.repeated(std::max<qsizetype>(1, (1 << 20) / fill.size()));
    for (qsizetype written = head.size(); written < size;) {
        const qsizetype count = std::min(chunk.size(), size - written);
        if (file.write(chunk.constData(), count) != count)
            fail("cannot write", path);
        written += count;
    }
}

const QByteArray temaTitle = QByteArrayLiteral("<title>\xD2\xE5\xEC\xE0</title>");
const QByteArray plainLine = QByteArrayLiteral(
    "<p>\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 text of a post on the forum, written on a line\r\n");

// A saved page of the given size with nothing odd about it.
void writePlainPage(const QString& path, qsizetype size)
{
    writeLargePage(path,
                   "<html><head><meta charset=windows-1251>" + temaTitle +
                       "</head><body>/cgi-bin/forum/forum9.cgi\r\n",
                   plainLine, size);
}

struct OddPage {
    const char* name;
    std::function<void(const QString&)> write; // the odd page
    qsizetype size;
    bool analysed;         // "Анализ" is timed: the page fits the body box
    QByteArray indexTitle; // what the index must give it
    // The page of its size it is set beside, when a plain page's short title
    // would not be a fair measure of its index.
    std::function<void(const QString&)> writePlain = {};
};

Measure medianOf(int runs, const std::function<void()>& work)
{
    std::vector<Measure> measures;
    for (int run = 0; run < runs; ++run)
        measures.push_back(measure(work));
    return median(measures);
}

void printOdd(const char* what, const char* handler, qsizetype size, const Measure& odd,
              const Measure& plain)
{
    std::printf("%-28s %-8s %9.2f MiB: %8.3f s peak %7.1f MiB | plain page %8.3f s peak %7.1f "
                "MiB\n",
                what, handler, size / 1048576.0, odd.seconds, odd.peakMiB, plain.seconds,
                plain.peakMiB);
    std::fflush(stdout);
}

// Each odd page alone in a folder, analysed and indexed through the window,
// beside a plain page of the same size.
void runOddPage(const Options& options, const OddPage& odd)
{
    const QString root = options.base + QStringLiteral("/bench-odd");
    QDir(root).removeRecursively();
    const QString oddFolder = joined(root, QStringLiteral("odd"));
    const QString plainFolder = joined(root, QStringLiteral("plain"));
    makeFolder(oddFolder);
    makeFolder(plainFolder);
    const QString name = pageName(1);
    odd.write(joined(oddFolder, name));
    if (odd.writePlain)
        odd.writePlain(joined(plainFolder, name));
    else
        writePlainPage(joined(plainFolder, name), odd.size);

    std::map<QString, Measure> analysed;
    std::map<QString, Measure> indexed;
    for (const QString& folder : {oddFolder, plainFolder}) {
        Window form;
        form.setFolders(folder, folder);
        form.setFiling(false, false);
        if (odd.analysed) {
            analysed[folder] = medianOf(options.runs, [&] {
                form.click("Button1");
                form.click("Button2");
            });
            if (form.bodyText().isEmpty())
                fail("an empty body box for", QLatin1String(odd.name));
        }
        indexed[folder] = medianOf(options.runs, [&] { form.click("Button4"); });
    }
    if (odd.analysed)
        printOdd(odd.name, "Анализ", odd.size, analysed[oddFolder], analysed[plainFolder]);
    printOdd(odd.name, "index", odd.size, indexed[oddFolder], indexed[plainFolder]);

    QFile index(joined(oddFolder, QStringLiteral("index.html")));
    if (!index.open(QIODevice::ReadOnly) ||
        !index.readAll().contains("\">" + odd.indexTitle + "</a><br>\r\n"))
        fail("the index link text of", QLatin1String(odd.name));
    QDir(root).removeRecursively();
}

// The body box alone: a one-line page and a plain page of the same size, as
// the window shows them today (setPlainText) and through showPageText.
void runBodyBox(const Options& options)
{
    Window form;
    QPlainTextEdit& box = form.bodyBox();
    using Show = std::function<void(QPlainTextEdit&, const QString&)>;
    const Show setPlainText = [](QPlainTextEdit& shownIn, const QString& text) {
        shownIn.setPlainText(text);
    };
    // A run longer than the longest paragraph is shown broken into several,
    // so only the characters between the line breaks are compared.
    const auto charactersOf = [](const QString& text) {
        return text.size() - text.count(QLatin1Char('\r')) - text.count(QLatin1Char('\n'));
    };
    const auto shown = [&box, &charactersOf](const Show& show, const QString& text) {
        return [&box, &charactersOf, show, &text] {
            box.clear();
            box.repaint();
            show(box, text);
            box.repaint();
            if (charactersOf(box.toPlainText()) != charactersOf(text))
                fail("the body box lost text");
        };
    };
    for (const qsizetype size : {options.lineBytes, options.bodyBytes}) {
        const QString oneLine = QString(size, QLatin1Char('x'));
        const QString plain = decodePageText(plainLine.repeated(size / plainLine.size()));
        const Measure plainShown = medianOf(options.runs, shown(showPageText, plain));
        if (size == options.lineBytes) {
            printOdd("one-line page, setPlainText", "shown", size,
                     medianOf(options.runs, shown(setPlainText, oneLine)), plainShown);
        }
        printOdd("one-line page, showPageText", "shown", size,
                 medianOf(options.runs, shown(showPageText, oneLine)), plainShown);
    }
    // The page before is laid out when the next one comes; changing how the
    // box wraps must not lay it out again.
    const QString oneLine = QString(options.lineBytes, QLatin1Char('x'));
    const QString plain = decodePageText(plainLine.repeated(options.lineBytes / plainLine.size()));
    const Measure after = medianOf(options.runs, [&] {
        showPageText(box, oneLine);
        box.repaint();
        showPageText(box, plain);
        box.repaint();
    });
    const Measure alone = medianOf(options.runs, [&] {
        showPageText(box, oneLine);
        box.repaint();
        showPageText(box, oneLine);
        box.repaint();
    });
    printOdd("one-line page, then plain", "shown", options.lineBytes, after, alone);
}

// Pages a hostile user might save: line breaks alone, a huge digital name,
// a title of nothing but "<". Each is set beside a plain page of its size;
// the title beside a page whose title of that size is made of letters.
void runHostilePages(const Options& options)
{
    const QByteArray head = "<html><head><meta charset=windows-1251>" + temaTitle +
                            "</head><body>/cgi-bin/forum/forum9.cgi";
    const QByteArray tema = "\xD2\xE5\xEC\xE0";
    const qsizetype size = options.hostileBytes;
    const qsizetype titleSize = size * 15 / 4;
    const auto titled = [](const QString& path, char letter, qsizetype length) {
        writeLargePage(path, "<html><head><title>", QByteArray(1, letter), length + 19);
        QFile file(path);
        if (!file.open(QIODevice::Append) ||
            file.write("</title></head><body></body></html>\r\n") < 0)
            fail("cannot write", path);
    };
    const std::vector<OddPage> pages = {
        {"lone CRs", [&](const QString& path) { writeLargePage(path, head, "\r", size); }, size,
         true, tema},
        {"line feeds", [&](const QString& path) { writeLargePage(path, head, "\n", size / 4); },
         size / 4, true, tema},
        {"huge digital name",
         [&](const QString& path) {
             writeLargePage(path, head + "\r\n<!---end---><!--- ", "7", size);
             QFile file(path);
             if (!file.open(QIODevice::Append) || file.write(".htm --->\r\n</body></html>\r\n") < 0)
                 fail("cannot write", path);
         },
         size, true, tema},
        {"title of <", [&](const QString& path) { titled(path, '<', titleSize); }, titleSize, false,
         QByteArray("&lt;").repeated(titleSize),
         [&](const QString& path) {
             titled(path, 'x', titleSize);
         }},
    };
    for (const OddPage& page : pages)
        runOddPage(options, page);
}

void runOddPages(const Options& options)
{
    const QByteArray base = "forum9";
    const QByteArray tema = "\xD2\xE5\xEC\xE0";
    const std::vector<OddPage> pages = {
        {"one line of letters",
         [&](const QString& path) {
             writeLargePage(path, "<html><head>" + temaTitle + "</head><body>", "x",
                            options.lineBytes);
         },
         options.lineBytes, true, tema},
        {"Cyrillic title, <meta run",
         [&](const QString& path) {
             writeLargePage(path, "<html><head>" + temaTitle, "<meta ", options.metaBytes);
             QFile file(path);
             if (!file.open(QIODevice::Append) || file.write(">") != 1)
                 fail("cannot write", path);
         },
         options.metaBytes, true, tema},
        {"title never closed",
         [&](const QString& path) {
             writeLargePage(path, "<html><head><title>", plainLine, options.hugeBytes);
         },
         options.hugeBytes, false, base},
        {"Cyrillic title, no charset",
         [&](const QString& path) {
             writeLargePage(path, "<html><head>" + temaTitle, plainLine, options.hugeBytes);
         },
         options.hugeBytes, false, tema},
    };
    for (const OddPage& page : pages)
        runOddPage(options, page);
    runHostilePages(options);
    runBodyBox(options);
}

// ---------------------------------------------------------------- main

Options parse(QStringList arguments)
{
    Options options;
    bool large = false;
    const auto number = [&arguments](qsizetype unit) {
        bool ok = false;
        const qsizetype value = arguments.isEmpty() ? 0 : arguments.takeFirst().toLongLong(&ok);
        if (!ok || value <= 0)
            fail("a positive number expected");
        return value * unit;
    };
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QStringLiteral("--large"))
            large = true;
        else if (argument == QStringLiteral("--pages"))
            options.sizes << int(number(1));
        else if (argument == QStringLiteral("--folder") && !arguments.isEmpty())
            options.base = arguments.takeFirst();
        else if (argument == QStringLiteral("--cross-folder") && !arguments.isEmpty())
            options.crossBase = arguments.takeFirst();
        else if (argument == QStringLiteral("--runs"))
            options.runs = int(number(1));
        else if (argument == QStringLiteral("--line-kib"))
            options.lineBytes = number(1024);
        else if (argument == QStringLiteral("--meta-kib"))
            options.metaBytes = number(1024);
        else if (argument == QStringLiteral("--huge-mib"))
            options.hugeBytes = number(1024 * 1024);
        else if (argument == QStringLiteral("--body-kib"))
            options.bodyBytes = number(1024);
        else if (argument == QStringLiteral("--hostile-mib"))
            options.hostileBytes = number(1024 * 1024);
        else if (argument == QStringLiteral("--no-archive"))
            options.archive = false;
        else if (argument == QStringLiteral("--no-odd"))
            options.odd = false;
        else if (argument == QStringLiteral("--no-cross"))
            options.cross = false;
        else if (argument == QStringLiteral("--no-cold"))
            options.cold = false;
        else {
            std::fprintf(stderr, "usage: bench_archive [--large] [--pages N]... [--folder DIR] "
                                 "[--runs N] [--cross-folder DIR] [--line-kib N] [--meta-kib N] "
                                 "[--huge-mib N] [--body-kib N] [--hostile-mib N] [--no-odd] "
                                 "[--no-cross] [--no-archive] [--no-cold]\n");
            std::exit(2);
        }
    }
    if (options.sizes.isEmpty() && options.archive)
        options.sizes = {1000, 10000};
    if (large && options.archive)
        options.sizes << 100000;
    return options;
}

} // namespace

QtMessageHandler standardMessages = nullptr;

// The offscreen platform says this of every window shown; it tells nothing.
void quietOffscreenPlatform(QtMsgType type, const QMessageLogContext& context,
                            const QString& message)
{
    if (!message.contains(QStringLiteral("propagateSizeHints")))
        standardMessages(type, context, message);
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    standardMessages = qInstallMessageHandler(quietOffscreenPlatform);
    QApplication application(argc, argv);
    const Options options = parse(QApplication::arguments().mid(1));
    {
        const Measure idle = measure([] { const Window form; });
        std::printf("window idle: peak %.1f MiB; topic pages of %lld bytes; medians of %d runs\n",
                    idle.peakMiB, static_cast<long long>(pageSize), options.runs);
    }
    for (const int pages : options.sizes) {
        runArchive(options, pages);
        if (options.cross)
            runAcrossFileSystems(options, pages);
    }
    if (options.odd)
        runOddPages(options);
    return 0;
}
