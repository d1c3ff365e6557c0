// Writing the index of a folder of many saved pages, with titles and with
// base names, and the title reading next to reading every page whole, which
// shows what stopping at the title saves on large pages.

#include "folders/FolderIndex.h"
#include "folders/PageFileScan.h"
#include "pages/PageTitle.h"
#include "pages/TextCutting.h"
#include "platform/FileNames.h"
#include "platform/PageTextStream.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <limits>
#include <map>
#include <memory>

namespace {

struct FolderShape {
    int pages;
    qsizetype pageSize;
};

// A saved topic page: the head with its charset and title near the top, then
// posts in Windows-1251 up to the size asked for.
QByteArray makePage(int number, qsizetype size)
{
    QByteArray page = "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=windows-1251\">\r\n<title>\xD2\xE5\xEC\xE0 " +
                      QByteArray::number(number) + "</title>\r\n</head><body>\r\n";
    const QByteArray post = "<p>\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 text of a post, "
                            "<a href=\"/cgi-bin/forum/forum9.cgi?read=1\">link</a><br>\r\n";
    while (page.size() + post.size() < size)
        page += post;
    page += "<!---end---><!--- " + QByteArray::number(number) + ".htm --->\r\n</body></html>\r\n";
    return page;
}

// One folder per shape, made on first use and kept for the whole run.
QString folderOf(const FolderShape& shape)
{
    static std::map<std::pair<int, qsizetype>, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[{shape.pages, shape.pageSize}];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        for (int number = 0; number < shape.pages; ++number) {
            QFile file(folder->filePath(QString::number(100000 + number) + QStringLiteral(".htm")));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(makePage(100000 + number, shape.pageSize)) < 0)
                qFatal("cannot write the bench pages");
        }
    }
    return folder->path();
}

FolderShape shapeOf(const benchmark::State& state)
{
    return {int(state.range(0)), qsizetype(state.range(1)) * 1024};
}

void writeIndex(benchmark::State& state, IndexLinkText linkText)
{
    const FolderShape shape = shapeOf(state);
    const QString folder = folderOf(shape);
    for (auto _ : state) {
        if (WriteFolderIndex(FolderIndexInput{folder, QStringLiteral("9"),
                                              QStringLiteral("22.12.2026"), linkText},
                             [](const QString&) {}) != FolderIndexOutcome::Written)
            state.SkipWithError("the index was not written");
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(shape.pages), benchmark::Counter::kIsIterationInvariantRate);
}

void writeIndexWithTitles(benchmark::State& state)
{
    writeIndex(state, IndexLinkText::PageTitle);
}

void writeIndexWithBaseNames(benchmark::State& state)
{
    writeIndex(state, IndexLinkText::BaseName);
}

// The titles alone, read as the index reads them.
void readTitles(benchmark::State& state)
{
    const FolderShape shape = shapeOf(state);
    const QString folder = folderOf(shape);
    for (auto _ : state) {
        for (int number = 0; number < shape.pages; ++number) {
            const QString name = QString::number(100000 + number);
            benchmark::DoNotOptimize(
                PageTitle(composePath(folder, name + QStringLiteral(".htm")), name.toLatin1()));
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(shape.pages), benchmark::Counter::kIsIterationInvariantRate);
}

// The titles from every whole page text, for comparison.
void readTitlesFromWholePages(benchmark::State& state)
{
    const FolderShape shape = shapeOf(state);
    const QString folder = folderOf(shape);
    for (auto _ : state) {
        for (int number = 0; number < shape.pages; ++number) {
            const QString name = QString::number(100000 + number);
            QByteArray text = readPageText(composePath(folder, name + QStringLiteral(".htm")),
                                           std::numeric_limits<qsizetype>::max());
            QByteArray title;
            ExtractBetween(title, text, "<title>", "</title>", name.toLatin1());
            benchmark::DoNotOptimize(title);
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(shape.pages), benchmark::Counter::kIsIterationInvariantRate);
}

// The scan that the file list and both indexes start with, names in order.
void scanFolder(benchmark::State& state)
{
    const FolderShape shape = shapeOf(state);
    const QString folder = folderOf(shape);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanPageFilesSilently(folder));
    state.counters["names/s"] =
        benchmark::Counter(double(shape.pages), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Arguments: number of pages, page size in KiB.
BENCHMARK(writeIndexWithTitles)
    ->Args({10000, 50})
    ->Args({1000, 500})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(writeIndexWithBaseNames)->Args({10000, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(readTitles)->Args({10000, 50})->Args({1000, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(readTitlesFromWholePages)
    ->Args({10000, 50})
    ->Args({1000, 500})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scanFolder)->Args({20000, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
