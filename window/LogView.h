#pragma once

#include "LogLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QTextLayout;

// The operation log's box: a text box with both scroll bars and no wrapping
// that keeps every line, as compactly as LogLines holds them, and lays out
// only the lines in sight, so a log of millions of lines costs little more
// than their text. The user scrolls, selects, copies and types in it as in a
// text box, undoes and redoes what was typed, and sees an input method's
// text before it is committed; what is typed changes only the box. A screen
// reader reads it through its text interface.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends lines, one per line feed. A box scrolled to its end stays there.
    void appendLines(const QString& lines);
    void clear();

    const LogLines& lines() const { return m_lines; }
    QString toPlainText() const { return m_lines.toPlainText(); }

    LogPosition cursorPosition() const { return m_cursor; }
    // The selection's first and last place, in the order of the text.
    std::pair<LogPosition, LogPosition> selectionBounds() const
    {
        return std::minmax(m_anchor, m_cursor);
    }
    // Moves the cursor; with keepAnchor the selection stretches to it.
    void setCursorPosition(LogPosition at, bool keepAnchor = false);
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const { return m_lines.text(m_anchor, m_cursor); }
    void selectAll();
    void copy() const;
    void paste();
    // Puts text, one line per line feed, in place of the selection, as typing does.
    void insertText(const QString& text);
    // What the user typed, pasted or deleted, step by step; the program's
    // own lines are never undone.
    bool isUndoAvailable() const { return !m_done.empty(); }
    bool isRedoAvailable() const { return !m_undone.empty(); }
    void undo();
    void redo();

    // The menu Qt's own text boxes show, in Qt's words.
    std::unique_ptr<QMenu> createStandardContextMenu();
    // The program's own entries, which the context menu shows after the
    // standard ones; the box does not own them.
    void addMenuAction(QAction* action);
    // The menu a right click shows: the standard one, then the program's own.
    std::unique_ptr<QMenu> createContextMenu();

    // Where a place of the text is drawn in the viewport, and back. A place
    // beyond the text stands for the nearest place in it.
    QRect cursorRect(LogPosition at) const;
    LogPosition positionAt(QPoint inViewport) const;
    void ensureVisible(LogPosition at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

public:
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // One step of what the user changed: `removed` stood at `from` and
    // `inserted` stands there now.
    struct Edit {
        LogPosition from;
        QString removed;
        QString inserted;
        bool typed; // a typed character, which the next one joins
    };

    int lineHeight() const;
    int linesInSight() const;
    int contentWidth() const; // the widest line's, or the viewport's
    int scrollX() const;      // how far the text is scrolled left, in either direction
    void scrollXTo(int x);
    int textLeft() const; // where the content's left edge is drawn, scrolling included
    // Lays out one line; the input method's text goes into the cursor's line.
    void layOut(QTextLayout& layout, qsizetype line) const;
    void layOut(QTextLayout& layout, const QString& text, int preeditAt = -1) const;
    int widthOf(const QString& text) const;
    void widenTo(int width);
    void measureLines(qsizetype first, qsizetype last);
    void measureLinesInSight();
    void measureSoon();
    void updateScrollBars();
    void moveCursor(LogPosition to, bool keepAnchor);
    LogPosition nextCharacter(LogPosition at, bool forward) const; // or `at` at an end
    LogPosition atX(qsizetype line, int x) const;                  // x in the viewport
    void removeSelectionOrOne(bool forward);
    bool handleMovement(QKeyEvent* event);
    void edit(const QString& text, bool typed);
    void change(LogPosition from, LogPosition to, const QString& text);
    void selectLines(qsizetype to);
    void offerSelection() const;
    void pasteSelection(QPoint inViewport);
    void notifyCursor() const;

    LogLines m_lines;
    QList<QPointer<QAction>> m_menuActions;
    LogPosition m_cursor;
    LogPosition m_anchor;
    int m_widest = 0; // pixels, the widest line measured so far
    std::vector<Edit> m_done;
    std::vector<Edit> m_undone;
    QString m_preedit; // the input method's text, shown at the cursor until it is committed
    int m_preeditCursor = 0;
    QBasicTimer m_measuring;   // lines appended wait for it to be measured
    QBasicTimer m_tripleClick; // runs for a double-click's time after a double-click
    QPoint m_tripleClickAt;
    std::optional<qsizetype> m_linesFrom; // the line a triple-click's held button selects from
};
