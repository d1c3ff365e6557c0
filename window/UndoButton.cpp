#include "UndoButton.h"

#include "ToolTip.h"

#include <QKeySequence>
#include <QPushButton>
#include <QStatusBar>

QString filesCount(qsizetype files)
{
    const qsizetype lastTwo = files % 100;
    const qsizetype last = files % 10;
    const char* word = "файлов";
    if (last == 1 && lastTwo != 11)
        word = "файл";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "файла";
    return QString::number(files) + QLatin1Char(' ') + QString::fromUtf8(word);
}

QString undoToolTip(qsizetype files)
{
    if (files == 0)
        return QStringLiteral("Возвращать нечего");
    return QStringLiteral("Вернуть ") + filesCount(files) + QStringLiteral(" на старые места");
}

QString undoStepsToolTip(const std::vector<UndoStep>& steps)
{
    const QString lifetime = QStringLiteral("Возвраты помнятся, пока программа открыта");
    if (steps.empty())
        return QStringLiteral("Возвращать нечего\n") + lifetime;
    const UndoStep& next = steps.back();
    QString tip =
        undoToolTip(qsizetype(next.record.pages.size())) + QStringLiteral(": ") + next.what;
    if (const auto after = qsizetype(steps.size()) - 1; after > 0)
        tip += QStringLiteral("; после него шагов: %1").arg(after);
    return tip + QLatin1Char('\n') + lifetime;
}

QString undoSummary(const FilingUndo& undo, qsizetype stoppedAfter, qsizetype pages)
{
    const QString outcome =
        QStringLiteral("возвращено: %1, осталось на месте: %2").arg(undo.returned).arg(undo.stayed);
    if (stoppedAfter > 0)
        return QStringLiteral("Возврат остановлен после файла %1 из %2; ")
                   .arg(stoppedAfter)
                   .arg(pages) +
               outcome;
    return QStringLiteral("Возврат: ") + outcome;
}

QPushButton* addUndoButton(QStatusBar& bar)
{
    auto* const button = new QPushButton(QStringLiteral("Вернуть как было"), &bar);
    button->setObjectName(QStringLiteral("UndoButton"));
    button->setAccessibleName(button->text());
    button->setShortcut(QKeySequence::Undo);
    button->setAutoDefault(true);
    bar.addPermanentWidget(button);
    showWhatUndoPutsBack(*button, {});
    return button;
}

void showWhatUndoPutsBack(QPushButton& button, const std::vector<UndoStep>& steps)
{
    const QString hint = undoStepsToolTip(steps);
    button.setEnabled(!steps.empty());
    button.setToolTip(plainToolTip(hint));
    button.setAccessibleDescription(hint);
}
