#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// A one-line folder box with a button that opens a folder browser at the
// box's folder. A chosen folder replaces the text, with the system's own
// separators, and raises textChanged as typing does; cancelling changes
// nothing. Alt+Down in the box opens the browser too, and so do Return and
// Enter on the button. A typed folder is shown with the system's own
// separators once its editing ends, and Return or Enter in the box raises
// returnPressed after that.
class TDirectoryEdit : public QWidget {
    Q_OBJECT

public:
    // Asks for a folder, starting at the given one; empty when cancelled.
    using FolderBrowser = std::function<QString(const QString& start)>;

    explicit TDirectoryEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setFolderBrowser(FolderBrowser browser);

    // Names the box and its button for screen readers and shows the hint as
    // their tooltip.
    void describe(const QString& name, const QString& hint);

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* browseButton() const { return m_browse; }

public slots:
    // Whether a folder was chosen; the same folder chosen again counts.
    bool browse();

signals:
    void textChanged(const QString& text);
    // A folder was chosen in the browser, even the one the box held.
    void folderChosen();
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNativeSeparators();

    QLineEdit* m_edit;
    QToolButton* m_browse;
    FolderBrowser m_browser;
};
