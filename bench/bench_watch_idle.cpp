// What a watch of a folder costs while nothing arrives: the CPU time the
// process spends in four seconds, and the files it holds open in the folder.
// The folder holds as many saved pages as a long-kept download folder.
// Usage: bench_watch_idle [--pages N] [--seconds S]

#include "window/FolderWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The descriptors of this process that name something in the folder.
int openInFolder(const QString& folder)
{
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && QString::fromStdString(target.string()).startsWith(folder + QLatin1Char('/')))
            ++open;
    }
    return open;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int pages = 2000;
    int seconds = 4;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype at = 1; at + 1 < arguments.size(); at += 2) {
        if (arguments[at] == QLatin1String("--pages"))
            pages = arguments[at + 1].toInt();
        else if (arguments[at] == QLatin1String("--seconds"))
            seconds = arguments[at + 1].toInt();
    }
    QTemporaryDir folder;
    for (int page = 0; page < pages; ++page) {
        QFile file(folder.filePath(QStringLiteral("%1.htm").arg(page)));
        if (!file.open(QIODevice::WriteOnly) || file.write("<!---end---><!--- 1.htm --->") < 0)
            return 1;
    }
    const double beforeStart = cpuSeconds();
    FolderWatch watch(folder.path(), [] { return false; });
    const double started = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double idle = cpuSeconds() - started;
    std::printf("watch of %d pages: started in %.4f s of CPU; idle %d s: %.4f s of CPU; "
                "files held open in the folder: %d\n",
                pages, started - beforeStart, seconds, idle, openInFolder(folder.path()));
    return 0;
}
