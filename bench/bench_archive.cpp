// The batch and the index through the real window, side by side with the
// I/O floor for the same work: reading every file once and the same renames
// and moves done with plain system calls, on a fresh copy of the same corpus
// in the same run. Prints seconds, the ratio to the floor and the peak
// resident memory of each.
//
//   bench_archive [--large] [--pages N]... [--folder DIR]
//
// Without --pages it runs 1,000 and 10,000 pages; --large adds 100,000.

#include "folders/PageFileScan.h"
#include "pages/PageAnalysis.h"
#include "platform/Cp1251.h"
#include "window/Dialogs.h"
#include "window/TDirectoryEdit.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers nothing and records nothing: a box during a run is a failure.
class NoDialogs final : public Dialogs {
public:
    void message(QWidget*, const QString& text) override { fail(text); }
    bool confirm(QWidget*, const QString&) override { return true; }
    void errorReport(QWidget*, const QString& text) override { fail(text); }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }

private:
    static void fail(const QString& text)
    {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        std::exit(2);
    }
};

constexpr qsizetype pageSize = 50 * 1024;

// A saved topic page of about 50 KB: a title, the forum marker, posts behind
// end markers, the digital name behind the last one; CR LF and LF mixed.
QByteArray topicPage(int number, QRandomGenerator& random)
{
    static const QByteArray post = encodeCp1251WithReferences(
        QStringLiteral("Сообщение участника форума о погоде, дорогах и новостях города. "));
    const QByteArray title =
        encodeCp1251WithReferences(QStringLiteral("Тема номер ")) + QByteArray::number(number);
    QByteArray page = "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=windows-1251\">\r\n<title>" +
                      title + "</title></head>\r\n<body>\n";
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// Two identical corpora, one for the floor and one for the window.
void makeCorpora(const QString& root, int pages)
{
    QRandomGenerator random(pages);
    for (const char* run : {"floor", "window", "core"}) {
        for (const char* side : {"src", "dst"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(run) + QLatin1Char('/') +
                          QLatin1String(side));
    }
    for (int page = 0; page < pages; ++page) {
        const QByteArray bytes = topicPage(100000 + page, random);
        const QString name = QStringLiteral("forum9.cgi_read=%1.htm").arg(page);
        writeFile(root + QStringLiteral("/floor/src/") + name, bytes);
        writeFile(root + QStringLiteral("/window/src/") + name, bytes);
        writeFile(root + QStringLiteral("/core/src/") + name, bytes);
    }
}

// Peak resident memory since the last reset, in MiB.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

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

struct Measure {
    double seconds;
    double peakMiB;
    double cpuSeconds = 0;
};

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return time.tv_sec + time.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Measure measure(const std::function<void()>& work)
{
    resetPeakMemory();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e9, peakMemoryMiB(), cpuSeconds() - cpuBefore};
}

// The floor of the batch: list the folder, read each page once, rename it in
// place and move it, with nothing else done.
void floorOfTheBatch(const QByteArray& source, const QByteArray& destination)
{
    std::vector<QByteArray> names;
    DIR* const folder = ::opendir(source.constData());
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    std::vector<char> buffer(1 << 20);
    for (const QByteArray& name : names) {
        const QByteArray path = source + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY);
        ssize_t count = 0, total = 0;
        while ((count = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += count;
        ::close(fd);
        // The digital name sits at the end of the page.
        const QByteArray tail(buffer.data() + std::max<ssize_t>(0, total % buffer.size() - 40), 40);
        const qsizetype open = tail.indexOf("<!--- ");
        const QByteArray digital = tail.mid(open + 6, tail.indexOf(" --->") - open - 6);
        const QByteArray renamed = source + '/' + digital;
        ::rename(path.constData(), renamed.constData());
        ::rename(renamed.constData(), (destination + '/' + digital).constData());
    }
}

// The floor of the index: read every page once and write one file.
void floorOfTheIndex(const QByteArray& folder)
{
    DIR* const directory = ::opendir(folder.constData());
    std::vector<char> buffer(1 << 20);
    QByteArray index;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = ::open((folder + '/' + entry->d_name).constData(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
        index += QByteArray("<a href=\"") + entry->d_name + "\">x</a><br>\r\n";
    }
    ::closedir(directory);
    writeFile(QString::fromUtf8(folder) + QStringLiteral("/floor-index.html"), index);
}

template <typename Control> Control* control(TForm1& form, const char* name)
{
    Control* const found = form.findChild<Control*>(QLatin1String(name));
    if (found == nullptr) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(2);
    }
    return found;
}

void report(const char* what, int pages, const Measure& run, const Measure& floor)
{
    std::printf("%-7s %7d pages  %8.3f s (cpu %.3f)  %6.1f us/page  %5.2fx floor (%.3f s, cpu "
                "%.3f)  peak %7.1f MiB (floor %.1f)\n",
                what, pages, run.seconds, run.cpuSeconds, run.seconds * 1e6 / pages,
                run.seconds / floor.seconds, floor.seconds, floor.cpuSeconds, run.peakMiB,
                floor.peakMiB);
    std::fflush(stdout);
}

void runOnce(const QString& base, int pages)
{
    const QString root = base + QStringLiteral("/bench-archive-%1").arg(pages);
    QDir(root).removeRecursively();
    makeCorpora(root, pages);
    const QByteArray floorSource = QFile::encodeName(root + QStringLiteral("/floor/src"));
    const QByteArray floorDestination = QFile::encodeName(root + QStringLiteral("/floor/dst"));

    TForm1 form(std::make_unique<NoDialogs>());
    form.show();
    const Measure idle{0, peakMemoryMiB()};
    control<QLineEdit>(form, "forum_num")->setText(QStringLiteral("9"));
    control<TDirectoryEdit>(form, "DirectoryEdit1")->setText(root + QStringLiteral("/window/src"));
    control<TDirectoryEdit>(form, "DirectoryEdit2")->setText(root + QStringLiteral("/window/dst"));
    control<QCheckBox>(form, "RenameCheckBox")->setChecked(true);
    control<QCheckBox>(form, "CheckBox1")->setChecked(true);

    const Measure batchFloor = measure([&] { floorOfTheBatch(floorSource, floorDestination); });
    const Measure batch = measure([&] {
        control<QPushButton>(form, "Button1")->click();
        control<QPushButton>(form, "Button2")->click();
    });
    const Measure core = measure([&] {
        const QString source = root + QStringLiteral("/core/src");
        for (const QString& name : ScanPageFiles(source))
            AnalysePage(
                {source, name, QStringLiteral("9"), true, true, root + QStringLiteral("/core/dst")},
                [](const QString&) {});
    });
    const Measure indexFloor = measure([&] { floorOfTheIndex(floorDestination); });
    const Measure index = measure([&] { control<QPushButton>(form, "Button4")->click(); });

    for (const char* run : {"window", "floor"}) {
        const QString folder =
            root + QLatin1Char('/') + QLatin1String(run) + QStringLiteral("/dst");
        const qsizetype moved =
            QDir(folder).entryList({QStringLiteral("1*.htm")}, QDir::Files).size();
        if (moved != pages) {
            std::fprintf(stderr, "%s: expected %d pages moved, found %lld\n", run, pages,
                         static_cast<long long>(moved));
            std::exit(2);
        }
    }
    std::printf("window idle: peak %.1f MiB; page size %lld bytes\n", idle.peakMiB,
                static_cast<long long>(pageSize));
    report("batch", pages, batch, batchFloor);
    report("core", pages, core, batchFloor);
    report("index", pages, index, indexFloor);
    QDir(root).removeRecursively();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    QList<int> sizes;
    QString base = QDir::tempPath();
    bool large = false;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QStringLiteral("--large"))
            large = true;
        else if (argument == QStringLiteral("--pages") && !arguments.isEmpty())
            sizes << arguments.takeFirst().toInt();
        else if (argument == QStringLiteral("--folder") && !arguments.isEmpty())
            base = arguments.takeFirst();
        else {
            std::fprintf(stderr, "usage: bench_archive [--large] [--pages N]... [--folder DIR]\n");
            return 2;
        }
    }
    if (sizes.isEmpty())
        sizes = {1000, 10000};
    if (large)
        sizes << 100000;
    for (const int pages : sizes)
        runOnce(base, pages);
    return 0;
}
