#pragma once

// Answers the modal message boxes a test makes the program open.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs an action on the message box as soon as it waits for an answer, then
// closes it if the action left it open, so that no box hangs the test.
inline void whenTheBoxWaits(std::function<void(QMessageBox&)> action)
{
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QFAIL("no box is waiting");
            return;
        }
        action(*box);
        if (box->isVisible())
            box->done(0);
    });
}

// The captions of a box's buttons, sorted.
inline QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (const QAbstractButton* const button : box.buttons())
        texts << button->text();
    texts.sort();
    return texts;
}
