// How the page readings scale with the page: each is measured next to one
// plain pass over the same bytes, so a reading that copies the rest of the
// page per end marker, or searches quadratically, shows as a growing ratio.

#include "pages/DigitalName.h"
#include "pages/TextCutting.h"
#include "platform/PageTextStream.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// A page of the given number of end markers, each behind a short post.
QByteArray pageWithMarkers(int markers)
{
    QByteArray page = "<html><title>Topic</title>/cgi-bin/forum/forum9.cgi\r\n";
    for (int marker = 0; marker < markers; ++marker)
        page += "<p>post text, a line of it\n<!---end--->";
    return page + "<!--- 12345.htm --->\r\n</html>";
}

void plainPass(benchmark::State& state)
{
    const QByteArray page = pageWithMarkers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::count(page.begin(), page.end(), '>'));
    state.SetBytesProcessed(state.iterations() * page.size());
}

void findDigitalName(benchmark::State& state)
{
    const QByteArray page = pageWithMarkers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            FindDigitalName(page, PageCharset::Windows1251, [](const QString&) {}));
    state.SetBytesProcessed(state.iterations() * page.size());
}

void extractTitleWithoutOne(benchmark::State& state)
{
    // No title: both searches run over the whole page.
    const QByteArray page = pageWithMarkers(int(state.range(0))).replace("title", "x");
    for (auto _ : state) {
        QByteArray source = page;
        QByteArray title;
        ExtractBetween(title, source, "<title>", "</title>", QByteArray("none"));
        benchmark::DoNotOptimize(title);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}

void cutEveryMarker(benchmark::State& state)
{
    // Cutting at every marker from the front, as a caller looping over them would.
    const QByteArray page = pageWithMarkers(int(state.range(0)));
    const QByteArray marker("<!---end--->");
    for (auto _ : state) {
        QByteArray source = page;
        QByteArray piece;
        do
            CutBefore(piece, source, marker, QByteArray("none"));
        while (piece != "none");
        benchmark::DoNotOptimize(source);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}

// A page file as saved from the forum: about 50 KB of posts, lines of 60 to
// 500 bytes ending in CR LF or in LF alone.
QByteArray savedTopicPage()
{
    QByteArray page = "<html><head><title>Topic</title></head>\r\n";
    for (int line = 0; page.size() < 50 * 1024; ++line) {
        page += QByteArray(60 + (line * 37) % 440, 'x');
        page += line % 2 ? "\r\n" : "\n";
    }
    return page;
}

QString writeScratchPage(const QByteArray& bytes)
{
    const QString path = QDir::tempPath() + QStringLiteral("/bench-page-reading.htm");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void readTopicPage(benchmark::State& state)
{
    const QByteArray page = savedTopicPage();
    const QString path = writeScratchPage(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(readPageText(path, std::numeric_limits<qsizetype>::max()));
    state.SetBytesProcessed(state.iterations() * page.size());
    QFile::remove(path);
}

// The same file read with nothing done to its bytes: the floor for the above.
void readTopicPageBytes(benchmark::State& state)
{
    const QByteArray page = savedTopicPage();
    const QString path = writeScratchPage(page);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the page file");
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    QFile::remove(path);
}

void readPage(benchmark::State& state)
{
    const QString path = QDir::tempPath() + QStringLiteral("/bench-page-reading.htm");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pageWithMarkers(int(state.range(0)))) < 0) {
        state.SkipWithError("cannot write the page file");
        return;
    }
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(readPageText(path, std::numeric_limits<qsizetype>::max()));
    state.SetBytesProcessed(state.iterations() * file.size());
    QFile::remove(path);
}

} // namespace

BENCHMARK(plainPass)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(findDigitalName)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(extractTitleWithoutOne)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(readPage)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(readTopicPage);
BENCHMARK(readTopicPageBytes);
BENCHMARK(cutEveryMarker)->RangeMultiplier(10)->Range(100, 100000);

BENCHMARK_MAIN();
