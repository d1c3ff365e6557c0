// How long another program waits to open a page for writing during a move
// onto another file system. The program opens the page at several moments
// of the move: a tenth of the way through, halfway, and so on, measured
// against the move's own time without it, and closes it again unchanged.
// Each line tells how long its open waited and what became of the move.
//
//   bench_writer_wait [--mib 64,512] [--from FOLDER] [--to FOLDER]
//
// --from is where the page is saved (the temporary folder by default), --to
// the folder on another file system it is moved into (/dev/shm by default).
// Exits with 2 when a move that gave the page up did not let the program in.

#include "platform/FileMove.h"
#include "platform/FileNames.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

struct Options {
    QList<int> mebibytes{64, 512};
    QString from = QDir::tempPath();
    QString to = QStringLiteral("/dev/shm");
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype at = 1; at + 1 < arguments.size(); at += 2) {
        const QString& name = arguments[at];
        const QString& value = arguments[at + 1];
        if (name == QLatin1String("--mib")) {
            options.mebibytes.clear();
            for (const QString& size : value.split(QLatin1Char(',')))
                options.mebibytes << size.toInt();
        } else if (name == QLatin1String("--from")) {
            options.from = value;
        } else if (name == QLatin1String("--to")) {
            options.to = value;
        }
    }
    return options;
}

// A page of that size with no holes, its bytes not all alike.
bool writePage(const QString& path, int mebibytes)
{
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    bool written = true;
    for (int mebibyte = 0; mebibyte < mebibytes && written; ++mebibyte) {
        for (qsizetype at = 0; at < block.size(); ++at)
            block[at] = char('a' + (at + mebibyte) % 23);
        written = ::write(fd, block.constData(), size_t(block.size())) == block.size();
    }
    return ::close(fd) == 0 && written;
}

struct Outcome {
    bool moved = false;
    double waitMs = 0; // the writer's open, from its call to its return
    bool writerIn = false;
    double moveMs = 0;
};

// One move, with a writer that opens the page `delay` after it starts, or none.
Outcome moveWithWriter(const Options& options, int mebibytes,
                       std::optional<std::chrono::microseconds> delay)
{
    const QTemporaryDir source(options.from + QStringLiteral("/bench-writer-XXXXXX"));
    const QTemporaryDir target(options.to + QStringLiteral("/bench-writer-XXXXXX"));
    if (!source.isValid() || !target.isValid())
        qFatal("cannot make the folders under %s and %s", qPrintable(options.from),
               qPrintable(options.to));
    const QString from = source.filePath(QStringLiteral("a.htm"));
    if (!writePage(from, mebibytes))
        qFatal("cannot write %s", qPrintable(from));
    Outcome outcome;
    std::atomic<bool> started = false;
    std::thread writer;
    if (delay) {
        writer = std::thread([&] {
            started = true;
            std::this_thread::sleep_for(*delay);
            QElapsedTimer waited;
            waited.start();
            const int fd = ::open(encodeFileName(from).constData(), O_WRONLY | O_APPEND);
            outcome.waitMs = double(waited.nsecsElapsed()) / 1e6;
            outcome.writerIn = fd >= 0;
            if (fd >= 0)
                ::close(fd);
        });
        while (!started)
            std::this_thread::yield();
    }
    QElapsedTimer moving;
    moving.start();
    outcome.moved = !moveFile(from, target.filePath(QStringLiteral("1.htm")));
    outcome.moveMs = double(moving.nsecsElapsed()) / 1e6;
    if (writer.joinable())
        writer.join();
    return outcome;
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    // Each move a writer stops says so; the figures say it here.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrani.files.warning=false"));
    const Options options = parse(QCoreApplication::arguments());
    std::printf("from %s to %s\n", qPrintable(options.from), qPrintable(options.to));
    bool checked = true;
    for (const int mebibytes : options.mebibytes) {
        // The median of three, the first of which may still share the disk
        // with the page's own write-back.
        QList<double> alone;
        for (int run = 0; run < 3; ++run)
            alone << moveWithWriter(options, mebibytes, std::nullopt).moveMs;
        std::sort(alone.begin(), alone.end());
        std::printf("%5d MiB: the move alone takes %.1f ms\n", mebibytes, alone[1]);
        for (const double fraction : {0.1, 0.3, 0.5, 0.55, 0.6, 0.65, 0.7, 0.9}) {
            const auto delay = std::chrono::microseconds(qint64(alone[1] * 1000 * fraction));
            const Outcome outcome = moveWithWriter(options, mebibytes, delay);
            std::printf("%5d MiB, writer at %3.0f%%: waited %7.2f ms; %s\n", mebibytes,
                        fraction * 100, outcome.waitMs,
                        outcome.moved      ? "the page moved"
                        : outcome.writerIn ? "the move gave the page up"
                                           : "the move gave up but the writer is not in");
            checked = checked && (outcome.moved || outcome.writerIn);
        }
    }
    return checked ? 0 : 2;
}
