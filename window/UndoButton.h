#pragma once

#include "folders/FilingUndo.h"

#include <QString>

#include <vector>

class QPushButton;
class QStatusBar;

// The status bar's "Вернуть как было", which puts the filings of this run
// back, the last first, one step a press. Nothing of them is stored: the
// list ends with the program.

// One step: a click's filing, a batch, or a burst of the watch.
struct UndoStep {
    FilingRecord record;
    QString what; // what the step was, for the tooltip: "анализ", "файл «…»"
};

// "1 файл", "2 файла", "5 файлов", as Russian counts them.
QString filesCount(qsizetype files);

// What putting so many files back does, in a sentence.
QString undoToolTip(qsizetype files);

// What the button says it will do, for its tooltip and a screen reader: the
// next step, how many stay after it, and that the list ends with the program.
QString undoStepsToolTip(const std::vector<UndoStep>& steps);

// The status bar's line after putting a filing back; stoppedAfter is the
// page it stopped after, or 0 when it went through.
QString undoSummary(const FilingUndo& undo, qsizetype stoppedAfter, qsizetype pages);

// Adds the button at the status bar's right end, disabled; Ctrl+Z presses it
// wherever the focus is not in a box that undoes its own typing.
QPushButton* addUndoButton(QStatusBar& bar);

// Enables the button while there are steps to put back and says what the
// next one is.
void showWhatUndoPutsBack(QPushButton& button, const std::vector<UndoStep>& steps);
