#include "LogView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace {

constexpr int margin = 4; // between the frame and the text, as in Qt's text boxes

int clampedInt(qsizetype value)
{
    return int(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

// The log's text for a screen reader: all its lines, a line feed between two,
// with the cursor, the selection and where each character is drawn.
class LogViewAccessible final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(kind);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !view()->hasSelection())
            return;
        const auto [from, to] = view()->selectionBounds();
        *startOffset = offsetOf(from);
        *endOffset = offsetOf(to);
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            view()->setCursorPosition(view()->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        view()->setCursorPosition(lines().positionOf(startOffset));
        view()->setCursorPosition(lines().positionOf(endOffset), true);
    }

    int cursorPosition() const override { return offsetOf(view()->cursorPosition()); }
    void setCursorPosition(int position) override
    {
        view()->setCursorPosition(lines().positionOf(position));
    }

    QString text(int startOffset, int endOffset) const override
    {
        return lines().text(lines().positionOf(startOffset), lines().positionOf(endOffset));
    }
    // Each question looks at no more than the lines beside the offset: the
    // whole text may be millions of lines.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override
    {
        return unitNear(offset, boundaryType, -1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override
    {
        return unitNear(offset, boundaryType, 0, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override
    {
        return unitNear(offset, boundaryType, 1, startOffset, endOffset);
    }
    int characterCount() const override { return clampedInt(lines().characterCount()); }

    QRect characterRect(int offset) const override
    {
        const LogPosition at = lines().positionOf(offset);
        QRect rect = view()->cursorRect(at);
        const QRect next = view()->cursorRect({at.line, at.column + 1});
        rect.setRight(std::max(rect.left(), next.left() - 1));
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return offsetOf(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        view()->ensureVisible(lines().positionOf(endIndex));
        view()->ensureVisible(lines().positionOf(startIndex));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        setSelection(0, startOffset, endOffset);
        view()->insertText(text);
    }

private:
    using Unit = std::pair<qsizetype, qsizetype>; // where it starts and ends in all the text

    // A line's units, in order. No unit reaches across a line feed; for
    // characters the line feed is one of its own, and an empty line is one
    // empty unit of every other kind.
    QList<Unit> unitsOf(qsizetype line, QAccessible::TextBoundaryType type) const
    {
        const qsizetype start = lines().offsetOf({line, 0});
        const QString text = lines().line(line);
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary)
            return {{start, start + text.size()}};
        QTextBoundaryFinder finder(type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                   : type == QAccessible::WordBoundary
                                       ? QTextBoundaryFinder::Word
                                       : QTextBoundaryFinder::Sentence,
                                   text);
        QList<Unit> units;
        qsizetype from = 0;
        for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
            // What stands between two words is one unit, as in Qt's own boxes.
            const auto wordEdges =
                QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
            if (type == QAccessible::WordBoundary && to < text.size() &&
                !(finder.boundaryReasons() & wordEdges))
                continue;
            units.append({start + from, start + to});
            from = to;
        }
        if (type == QAccessible::CharBoundary) {
            if (line + 1 < lines().count())
                units.append({start + text.size(), start + text.size() + 1});
        } else if (units.isEmpty()) {
            units.append({start, start});
        }
        return units;
    }

    // The unit at an offset, or `step` units before or after it. A line's end
    // belongs to its last unit, but for characters to its line feed; beyond
    // the first or the last unit is nothing, at the text's start or end.
    QString unitNear(int offset, QAccessible::TextBoundaryType type, int step, int* startOffset,
                     int* endOffset) const
    {
        const qsizetype count = lines().characterCount();
        const qsizetype at =
            offset == -1 ? count : std::clamp<qsizetype>(offset, 0, count); // -1: the end
        const auto answer = [&](qsizetype start, qsizetype end) {
            *startOffset = clampedInt(start);
            *endOffset = clampedInt(end);
            return lines().text(lines().positionOf(start), lines().positionOf(end));
        };
        if (type == QAccessible::NoBoundary)
            return step == 0 ? answer(0, count)
                             : answer(step < 0 ? 0 : count, step < 0 ? 0 : count);

        qsizetype line = lines().positionOf(at).line;
        QList<Unit> units = unitsOf(line, type);
        qsizetype index =
            std::find_if(units.cbegin(), units.cend(),
                         [at](const Unit& unit) { return unit.first <= at && at < unit.second; }) -
            units.cbegin();
        if (index == units.size()) {
            if (type != QAccessible::CharBoundary)
                --index;
            else if (step == 0) // after the last character
                return answer(at, at);
        }
        index += step;
        while (index < 0) {
            if (line == 0)
                return answer(0, 0);
            units = unitsOf(--line, type);
            index += units.size();
        }
        while (index >= units.size()) {
            if (line + 1 == lines().count())
                return answer(count, count);
            index -= units.size();
            units = unitsOf(++line, type);
        }
        return answer(units[index].first, units[index].second);
    }

    LogView* view() const { return static_cast<LogView*>(widget()); }
    const LogLines& lines() const { return view()->lines(); }
    int offsetOf(LogPosition at) const { return clampedInt(lines().offsetOf(at)); }
};

QAccessibleInterface* accessibleLogView(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogView") && object != nullptr && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

bool isWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == u'_';
}

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleLogView), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    updateScrollBars();
    // Lines are measured as they come in sight, so that painting never
    // changes the scroll bars.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LogView::measureSoon);
}

LogView::~LogView() = default;

int LogView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int LogView::linesInSight() const
{
    return std::max(1, (viewport()->height() - margin) / lineHeight());
}

int LogView::contentWidth() const
{
    return std::max(m_widest, viewport()->width() - 2 * margin);
}

// A right-to-left box's scroll bar runs from the right, where its lines start.
int LogView::scrollX() const
{
    const QScrollBar* const bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

void LogView::scrollXTo(int x)
{
    QScrollBar* const bar = horizontalScrollBar();
    bar->setValue(isRightToLeft() ? bar->maximum() - x : x);
}

int LogView::textLeft() const
{
    return margin - scrollX();
}

void LogView::layOut(QTextLayout& layout, qsizetype line) const
{
    layOut(layout, m_lines.line(line),
           line == m_cursor.line && !m_preedit.isEmpty() ? int(m_cursor.column) : -1);
}

void LogView::layOut(QTextLayout& layout, const QString& text, int preeditAt) const
{
    layout.setText(text);
    if (preeditAt >= 0)
        layout.setPreeditArea(preeditAt, m_preedit);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    option.setAlignment(isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line as wide as the content, which the direction aligns the text in.
    layout.createLine().setLineWidth(contentWidth());
    layout.endLayout();
}

int LogView::widthOf(const QString& text) const
{
    QTextLayout layout;
    layOut(layout, text);
    return layout.lineCount() == 0 ? 0 : int(std::ceil(layout.lineAt(0).naturalTextWidth()));
}

void LogView::widenTo(int width)
{
    if (width > m_widest) {
        m_widest = width;
        updateScrollBars();
    }
}

void LogView::measureLines(qsizetype first, qsizetype last)
{
    int widest = 0;
    for (qsizetype line = std::max<qsizetype>(first, 0); line <= last && line < m_lines.count();
         ++line) {
        QTextLayout layout;
        layOut(layout, line);
        if (layout.lineCount() > 0)
            widest = std::max(widest, int(std::ceil(layout.lineAt(0).naturalTextWidth())));
    }
    widenTo(widest);
}

void LogView::measureLinesInSight()
{
    const qsizetype first = verticalScrollBar()->value();
    measureLines(first, first + linesInSight());
}

// Once the program is back in its event loop: a batch appends, and a
// scroll bar's drag moves, many times in a row.
void LogView::measureSoon()
{
    if (!m_measuring.isActive())
        m_measuring.start(0, this);
}

void LogView::updateScrollBars()
{
    QScrollBar* const vertical = verticalScrollBar();
    vertical->setRange(0, clampedInt(m_lines.count() - linesInSight()));
    vertical->setPageStep(linesInSight());
    vertical->setSingleStep(1);
    QScrollBar* const horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, m_widest + 2 * margin - width));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void LogView::appendLines(const QString& lines)
{
    QScrollBar* const vertical = verticalScrollBar();
    const bool atEnd = vertical->value() >= vertical->maximum();
    // A log that holds nothing takes the first line as its own; any other
    // gets a line feed and the lines after its end.
    const bool wasEmpty = m_lines.isEmpty();
    const qsizetype offset = m_lines.characterCount();
    m_lines.append(lines);

    // Only the longest new line is measured; the others are as they come in sight.
    QStringView longest;
    for (qsizetype start = 0; start <= lines.size();) {
        qsizetype end = lines.indexOf(u'\n', start);
        if (end < 0)
            end = lines.size();
        if (end - start > longest.size())
            longest = QStringView(lines).mid(start, end - start);
        start = end + 1;
    }
    widenTo(widthOf(longest.toString()));
    updateScrollBars();
    if (atEnd)
        vertical->setValue(vertical->maximum());
    // And the lines in sight, whatever their length.
    measureSoon();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, clampedInt(offset),
                                            wasEmpty ? lines : u'\n' + lines);
        QAccessible::updateAccessibility(&inserted);
    }
}

void LogView::clear()
{
    m_lines.clear();
    m_cursor = m_anchor = {};
    m_done.clear();
    m_undone.clear();
    m_widest = 0;
    updateScrollBars();
    viewport()->update();
}

void LogView::notifyCursor() const
{
    if (!QAccessible::isActive())
        return;
    auto* const self = const_cast<LogView*>(this);
    if (hasSelection()) {
        const auto [from, to] = selectionBounds();
        QAccessibleTextSelectionEvent selected(self, clampedInt(m_lines.offsetOf(from)),
                                               clampedInt(m_lines.offsetOf(to)));
        selected.setCursorPosition(clampedInt(m_lines.offsetOf(m_cursor)));
        QAccessible::updateAccessibility(&selected);
    } else {
        QAccessibleTextCursorEvent moved(self, clampedInt(m_lines.offsetOf(m_cursor)));
        QAccessible::updateAccessibility(&moved);
    }
}

void LogView::moveCursor(LogPosition to, bool keepAnchor)
{
    m_cursor = m_lines.bounded(to);
    if (!keepAnchor)
        m_anchor = m_cursor;
    ensureVisible(m_cursor);
    viewport()->update();
    notifyCursor();
}

void LogView::setCursorPosition(LogPosition at, bool keepAnchor)
{
    moveCursor(at, keepAnchor);
}

void LogView::selectAll()
{
    m_anchor = {};
    m_cursor = m_lines.end();
    viewport()->update();
    notifyCursor();
}

void LogView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LogView::paste()
{
    if (const QString text = QGuiApplication::clipboard()->text(); !text.isEmpty()) {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(u'\r', u'\n');
        insertText(lines);
    }
}

void LogView::insertText(const QString& text)
{
    edit(text, false);
}

namespace {

// Where a text put in at `from` ends.
LogPosition endOf(LogPosition from, QStringView text)
{
    const qsizetype lastFeed = text.lastIndexOf(u'\n');
    if (lastFeed < 0)
        return {from.line, from.column + text.size()};
    return {from.line + text.count(u'\n'), text.size() - lastFeed - 1};
}

} // namespace

void LogView::edit(const QString& text, bool typed)
{
    const auto [from, to] = selectionBounds();
    if (from == to && text.isEmpty())
        return;
    // Characters typed one after another are undone together, as in Qt's
    // boxes, with the selection the first of them replaced.
    if (typed && from == to && !m_done.empty() && m_done.back().typed &&
        endOf(m_done.back().from, m_done.back().inserted) == from) {
        m_done.back().inserted += text;
    } else {
        m_done.push_back({from, m_lines.text(from, to), text, typed});
    }
    m_undone.clear();
    change(from, to, text);
}

void LogView::undo()
{
    if (m_done.empty())
        return;
    Edit step = std::move(m_done.back());
    m_done.pop_back();
    change(step.from, endOf(step.from, step.inserted), step.removed);
    m_undone.push_back(std::move(step));
}

void LogView::redo()
{
    if (m_undone.empty())
        return;
    Edit step = std::move(m_undone.back());
    m_undone.pop_back();
    step.typed = false; // what is typed next starts a step of its own
    change(step.from, endOf(step.from, step.removed), step.inserted);
    m_done.push_back(std::move(step));
}

void LogView::change(LogPosition from, LogPosition to, const QString& text)
{
    const QString removed = QAccessible::isActive() ? m_lines.text(from, to) : QString();
    const qsizetype offset = QAccessible::isActive() ? m_lines.offsetOf(from) : 0;
    m_cursor = m_anchor = m_lines.replace(from, to, text);
    for (qsizetype line = from.line; line <= m_cursor.line && line < from.line + 100; ++line)
        widenTo(widthOf(m_lines.line(line)));
    updateScrollBars();
    ensureVisible(m_cursor);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, clampedInt(offset), removed, text);
        QAccessible::updateAccessibility(&changed);
    }
}

LogPosition LogView::nextCharacter(LogPosition at, bool forward) const
{
    at = m_lines.bounded(at);
    if (forward ? at.column == m_lines.length(at.line) : at.column == 0) {
        if (forward)
            return at.line < m_lines.count() - 1 ? LogPosition{at.line + 1, 0} : at;
        return at.line > 0 ? LogPosition{at.line - 1, m_lines.length(at.line - 1)} : at;
    }
    // A whole character as the reader sees it: a pair of UTF-16 units beyond
    // the basic plane, a letter with its accents.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_lines.line(at.line));
    finder.setPosition(int(at.column));
    return {at.line, forward ? finder.toNextBoundary() : finder.toPreviousBoundary()};
}

void LogView::removeSelectionOrOne(bool forward)
{
    if (!hasSelection())
        m_anchor = nextCharacter(m_cursor, forward);
    if (hasSelection())
        insertText({});
}

std::unique_ptr<QMenu> LogView::createStandardContextMenu()
{
    // Qt's text boxes' own words, so they follow Qt's translation.
    const auto qt = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    auto menu = std::make_unique<QMenu>(this);
    QAction* const undoing = menu->addAction(qt("&Undo"), this, &LogView::undo);
    undoing->setShortcut(QKeySequence::Undo);
    undoing->setEnabled(isUndoAvailable());
    QAction* const redoing = menu->addAction(qt("&Redo"), this, &LogView::redo);
    redoing->setShortcut(QKeySequence::Redo);
    redoing->setEnabled(isRedoAvailable());
    menu->addSeparator();
    QAction* const cut = menu->addAction(qt("Cu&t"), this, [this] {
        copy();
        insertText({});
    });
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(hasSelection());
    QAction* const copying = menu->addAction(qt("&Copy"), this, &LogView::copy);
    copying->setShortcut(QKeySequence::Copy);
    copying->setEnabled(hasSelection());
    QAction* const pasting = menu->addAction(qt("&Paste"), this, &LogView::paste);
    pasting->setShortcut(QKeySequence::Paste);
    pasting->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    QAction* const deleting = menu->addAction(qt("Delete"), this, [this] { insertText({}); });
    deleting->setEnabled(hasSelection());
    menu->addSeparator();
    QAction* const all = menu->addAction(qt("Select All"), this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    return menu;
}

void LogView::addMenuAction(QAction* action)
{
    m_menuActions.append(action);
}

std::unique_ptr<QMenu> LogView::createContextMenu()
{
    std::unique_ptr<QMenu> menu = createStandardContextMenu();
    bool separated = false;
    for (QAction* const action : std::as_const(m_menuActions)) {
        if (action == nullptr)
            continue;
        if (!std::exchange(separated, true))
            menu->addSeparator();
        menu->addAction(action);
    }
    return menu;
}

QRect LogView::cursorRect(LogPosition at) const
{
    at = m_lines.bounded(at);
    QTextLayout layout;
    layOut(layout, at.line);
    // Within the input method's text the cursor stands where it says.
    const int column =
        int(at.column) + (at == m_cursor && !m_preedit.isEmpty() ? m_preeditCursor : 0);
    const qreal x = layout.lineCount() == 0 ? 0 : layout.lineAt(0).cursorToX(column);
    const qsizetype row = at.line - verticalScrollBar()->value();
    return {textLeft() + int(x), margin + int(row * lineHeight()), 1, lineHeight()};
}

LogPosition LogView::positionAt(QPoint inViewport) const
{
    const int y = inViewport.y() - margin;
    const qsizetype row = y < 0 ? -1 : y / lineHeight();
    const qsizetype line =
        std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, m_lines.count() - 1);
    return atX(line, inViewport.x());
}

LogPosition LogView::atX(qsizetype line, int x) const
{
    line = std::clamp<qsizetype>(line, 0, m_lines.count() - 1);
    QTextLayout layout;
    layOut(layout, m_lines.line(line));
    return {line, layout.lineCount() == 0 ? 0 : layout.lineAt(0).xToCursor(x - textLeft())};
}

void LogView::ensureVisible(LogPosition at)
{
    at = m_lines.bounded(at);
    QScrollBar* const vertical = verticalScrollBar();
    if (at.line < vertical->value())
        vertical->setValue(clampedInt(at.line));
    else if (at.line >= vertical->value() + linesInSight())
        vertical->setValue(clampedInt(at.line - linesInSight() + 1));

    QTextLayout layout;
    layOut(layout, m_lines.line(at.line));
    if (layout.lineCount() == 0)
        return;
    widenTo(int(std::ceil(layout.lineAt(0).naturalTextWidth())));
    const int x = cursorRect(at).x() - textLeft();
    const int width = viewport()->width() - 2 * margin;
    if (x < scrollX())
        scrollXTo(x);
    else if (x > scrollX() + width)
        scrollXTo(x - width);
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const auto [from, to] = selectionBounds();
    const int height = lineHeight();
    const qsizetype first = verticalScrollBar()->value();
    const QPalette& colours = palette();
    for (qsizetype line = first; line < m_lines.count(); ++line) {
        const int top = margin + int((line - first) * height);
        if (top >= viewport()->height())
            break;
        QTextLayout layout;
        layOut(layout, line);
        if (layout.lineCount() == 0)
            continue;
        const QTextLine textLine = layout.lineAt(0);
        QList<QTextLayout::FormatRange> formats;
        if (from != to && line >= from.line && line <= to.line) {
            const qsizetype start = line == from.line ? from.column : 0;
            const qsizetype end = line == to.line ? to.column : m_lines.length(line);
            QTextLayout::FormatRange range;
            range.start = int(start);
            range.length = int(end - start);
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            formats.append(range);
            if (line < to.line) { // the selected line break, after the line's end
                const int space = fontMetrics().horizontalAdvance(u' ');
                const qreal end = textLine.cursorToX(int(m_lines.length(line)));
                painter.fillRect(
                    QRectF(textLeft() + end - (isRightToLeft() ? space : 0), top, space, height),
                    colours.brush(QPalette::Highlight));
            }
        }
        const bool cursorLine = line == m_cursor.line;
        if (cursorLine && !m_preedit.isEmpty()) {
            QTextLayout::FormatRange preedit; // underlined, as input methods' text is
            preedit.start = int(m_cursor.column);
            preedit.length = int(m_preedit.size());
            preedit.format.setFontUnderline(true);
            formats.append(preedit);
        }
        painter.setPen(colours.color(QPalette::Text));
        layout.draw(&painter, QPointF(textLeft(), top), formats);
        if (hasFocus() && cursorLine)
            layout.drawCursor(&painter, QPointF(textLeft(), top),
                              int(m_cursor.column) + (m_preedit.isEmpty() ? 0 : m_preeditCursor));
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* const vertical = verticalScrollBar();
    const bool atEnd = vertical->value() >= vertical->maximum();
    updateScrollBars();
    if (atEnd)
        vertical->setValue(vertical->maximum());
    measureLinesInSight();
}

bool LogView::handleMovement(QKeyEvent* event)
{
    const LogPosition at = m_cursor;
    // Up and down keep to where the cursor is drawn, so they never land inside a character.
    const int x = cursorRect(at).x();
    const auto lineAway = [&](qsizetype lines) {
        return atX(at.line + lines, x);
    };
    const auto wordStep = [this](LogPosition from, bool forward) {
        QTextLayout layout;
        layOut(layout, m_lines.line(from.line));
        if (forward)
            return from.column < m_lines.length(from.line)
                       ? LogPosition{from.line, layout.nextCursorPosition(int(from.column),
                                                                          QTextLayout::SkipWords)}
                       : LogPosition{from.line + 1, 0};
        return from.column > 0
                   ? LogPosition{from.line, layout.previousCursorPosition(int(from.column),
                                                                          QTextLayout::SkipWords)}
               : from.line > 0 ? LogPosition{from.line - 1, m_lines.length(from.line - 1)}
                               : from;
    };
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        std::function<LogPosition()> to;
    };
    const std::array<Move, 10> moves{{
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         [&] {
             return nextCharacter(at, true);
         }},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         [&] {
             return nextCharacter(at, false);
         }},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
         [&] {
             return wordStep(at, true);
         }},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
         [&] {
             return wordStep(at, false);
         }},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine,
         [&] {
             return lineAway(1);
         }},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
         [&] {
             return lineAway(-1);
         }},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage,
         [&] {
             return lineAway(linesInSight());
         }},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
         [&] {
             return lineAway(-linesInSight());
         }},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
         [&] {
             return LogPosition{at.line, 0};
         }},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
         [&] {
             return LogPosition{at.line, m_lines.length(at.line)};
         }},
    }};
    const auto moveTo = [this](LogPosition to, bool select) {
        moveCursor(to, select);
        if (select)
            offerSelection();
        return true;
    };
    for (const Move& move : moves) {
        const bool select = event->matches(move.select);
        if (select || event->matches(move.move))
            return moveTo(move.to(), select);
    }
    if (event->matches(QKeySequence::MoveToStartOfDocument) ||
        event->matches(QKeySequence::SelectStartOfDocument))
        return moveTo({}, event->matches(QKeySequence::SelectStartOfDocument));
    if (event->matches(QKeySequence::MoveToEndOfDocument) ||
        event->matches(QKeySequence::SelectEndOfDocument))
        return moveTo(m_lines.end(), event->matches(QKeySequence::SelectEndOfDocument));
    return false;
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        offerSelection();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Cut)) {
        copy();
        insertText({});
    } else if (handleMovement(event)) {
        // moved
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        removeSelectionOrOne(false);
    } else if (event->matches(QKeySequence::Delete)) {
        removeSelectionOrOne(true);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertText(QStringLiteral("\n"));
    } else if (const QString text = event->text();
               !text.isEmpty() && text.front().isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        edit(text, true);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LogView::offerSelection() const
{
    // X11's primary selection: what is selected is there for a middle-click.
    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::pasteSelection(QPoint inViewport)
{
    const QClipboard* const clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty())
        return;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    moveCursor(positionAt(inViewport), false);
    insertText(text);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        pasteSelection(at);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!m_preedit.isEmpty()) {
        // A click ends the composing, as in Qt's boxes; what was not
        // committed does not follow the cursor.
        QGuiApplication::inputMethod()->commit();
        m_preedit.clear();
    }
    if (m_tripleClick.isActive() &&
        (at - m_tripleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        // The third click of three selects the line with its line feed.
        m_tripleClick.stop();
        m_linesFrom = positionAt(at).line;
        selectLines(*m_linesFrom);
        offerSelection();
        return;
    }
    moveCursor(positionAt(at), event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    if (m_linesFrom)
        selectLines(positionAt(event->position().toPoint()).line);
    else
        moveCursor(positionAt(event->position().toPoint()), true);
}

void LogView::selectLines(qsizetype to)
{
    // Whole lines from the triple-clicked one to `to`, either way, each with its line feed.
    const auto start = [](qsizetype line) {
        return LogPosition{line, 0};
    };
    const auto end = [this](qsizetype line) {
        return line + 1 < m_lines.count() ? LogPosition{line + 1, 0}
                                          : LogPosition{line, m_lines.length(line)};
    };
    const qsizetype from = *m_linesFrom;
    moveCursor(to < from ? end(from) : start(from), false);
    moveCursor(to < from ? start(to) : end(to), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left) {
        m_linesFrom.reset();
        offerSelection();
    }
    event->setAccepted(left || event->button() == Qt::MiddleButton);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const LogPosition at = positionAt(event->position().toPoint());
    const QString text = m_lines.line(at.line);
    qsizetype start = at.column;
    qsizetype end = at.column;
    while (start > 0 && isWordCharacter(text[start - 1]))
        --start;
    while (end < text.size() && isWordCharacter(text[end]))
        ++end;
    moveCursor({at.line, start}, false);
    moveCursor({at.line, end}, true);
    offerSelection();
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickAt = event->position().toPoint();
}

void LogView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else if (event->timerId() == m_measuring.timerId()) {
        m_measuring.stop();
        measureLinesInSight();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = createContextMenu();
    menu->exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_widest = 0;
        updateScrollBars();
        measureLinesInSight();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        viewport()->update();
}

void LogView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const LogPosition from{m_cursor.line, m_cursor.column + event->replacementStart()};
            moveCursor(from, false);
            moveCursor({from.line, from.column + event->replacementLength()}, true);
        }
        edit(event->commitString(), false);
    }
    // Composing over a selection takes its place, as typing does.
    if (!event->preeditString().isEmpty() && hasSelection())
        edit({}, false);
    // What the input method has not committed yet is shown at the cursor,
    // underlined, with the input method's own cursor in it.
    m_preedit = event->preeditString();
    m_preeditCursor = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp(attribute.start, 0, int(m_preedit.size()));
    }
    if (!m_preedit.isEmpty())
        measureLines(m_cursor.line, m_cursor.line);
    ensureVisible(m_cursor);
    viewport()->update();
    event->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: // in the box's own coordinates, not the viewport's
        return cursorRect(m_cursor).translated(viewport()->pos());
    case Qt::ImCursorPosition:
        return int(m_cursor.column);
    case Qt::ImAnchorPosition:
        return int(m_anchor.line == m_cursor.line ? m_anchor.column : m_cursor.column);
    case Qt::ImSurroundingText:
        return m_lines.line(m_cursor.line);
    case Qt::ImCurrentSelection:
        return m_anchor.line == m_cursor.line ? selectedText() : QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
