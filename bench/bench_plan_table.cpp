// The plan's table with 100,000 rows: how long the model takes to fill and
// the view to show it (offscreen, or on any platform given), and how much
// memory the rows take, by the model's own count and by the heap in use
// before and after. Rows are of the kinds a real plan has: pages that go
// with a folder, pages that stay for a reason said of many, pages whose
// number the archive holds. Prints the median of five runs.

#include "pages/FilingPlan.h"
#include "window/PlanDialog.h"
#include "window/PlanTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

constexpr int rowCount = 100'000;

std::vector<PlannedPage> plannedPages(const QString& archive)
{
    std::vector<PlannedPage> pages;
    pages.reserve(rowCount);
    const QString otherForum = QStringLiteral("тема другого форума");
    for (int row = 0; row < rowCount; ++row) {
        const QString saved = QStringLiteral("Сохранённая тема форума %1.htm").arg(row);
        const QString number = QStringLiteral("%1.htm").arg(100000 + row);
        switch (row % 3) {
        case 0:
            pages.push_back({saved,
                             number,
                             number,
                             archive,
                             {QStringLiteral("Сохранённая тема форума %1_files").arg(row)},
                             {}});
            break;
        case 1:
            pages.push_back({saved, number, {}, {}, {}, otherForum});
            break;
        default:
            pages.push_back({saved,
                             number,
                             {},
                             {},
                             {},
                             QStringLiteral("в архиве уже есть %1, другой файл").arg(number)});
            break;
        }
    }
    return pages;
}

// Blocks in use, those the allocator maps on their own included.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Run {
    double fillSeconds;
    double showSeconds;
    qsizetype modelBytes;
    std::size_t heapBytes;
};

// The plan is made and let go as the window does, so that the heap counts
// what the dialog alone holds.
Run oneRun(const QString& archive)
{
    const std::size_t heapBefore = heapInUse();
    std::vector<PlannedPage> pages = plannedPages(archive);
    QElapsedTimer timer;
    timer.start();
    PlanDialog dialog(pages, nullptr);
    const double fill = double(timer.nsecsElapsed()) / 1e9;
    pages = {};
    const std::size_t heapAfter = heapInUse();
    dialog.resize(900, 600);
    timer.restart();
    dialog.show();
    auto* const table = dialog.findChild<QTableView*>(QStringLiteral("PlanTable"));
    table->scrollToBottom();
    QApplication::processEvents();
    table->viewport()->repaint();
    const double show = double(timer.nsecsElapsed()) / 1e9;
    return {fill, show, dialog.model().bytesHeld(), heapAfter - heapBefore};
}

} // namespace

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    std::vector<Run> runs;
    for (int run = 0; run < 5; ++run)
        runs.push_back(oneRun(QStringLiteral("/home/user/Архив форума")));
    const auto median = [&](auto field) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(double(field(run)));
        std::sort(values.begin(), values.end());
        return values[2];
    };
    std::printf("%d rows: model filled in %.4f s, shown in %.4f s\n", rowCount,
                median([](const Run& run) { return run.fillSeconds; }),
                median([](const Run& run) { return run.showSeconds; }));
    std::printf("memory: %.1f MB by the model's count, %.1f MB more heap in use with the dialog\n",
                median([](const Run& run) { return run.modelBytes; }) / 1e6,
                median([](const Run& run) { return run.heapBytes; }) / 1e6);
    return 0;
}
