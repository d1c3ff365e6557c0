#pragma once

#include <QString>

class QWidget;

// The modal boxes, the folder browser and the file box the window opens. The window owns one
// and opens them only through it, so that tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box: the text, one OK button, the application title as caption.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A confirmation box, "Confirm" with "&Yes" and "&No"; true only for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The error report: the error icon, the application title, the text as given.
    virtual void errorReport(QWidget* parent, const QString& text) = 0;
    // The system's folder browser, opened at start; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // The system's box for a file to save, opened at start; empty when cancelled.
    virtual QString chooseSaveFile(QWidget* parent, const QString& caption,
                                   const QString& start) = 0;
};

// The boxes and the browser as Qt shows them.
class QtDialogs final : public Dialogs {
public:
    void message(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    void errorReport(QWidget* parent, const QString& text) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start) override;
};

// An error's text as the error report shows it: with a full stop added unless
// it is empty or ends in a full stop or a character of lower code.
QString withFullStop(const QString& text);
