// The operation log's box: every line kept and in reach of the scroll bars,
// selecting and copying across lines, typing that changes only the box, and
// the text a screen reader reads.

#include "window/LogView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

namespace {

QStringList linesOf(const LogView& view)
{
    QStringList lines;
    for (qsizetype line = 0; line < view.lines().count(); ++line)
        lines << view.lines().line(line);
    return lines;
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int line = 0; line < count; ++line)
        lines << QStringLiteral("строка %1").arg(line);
    return lines.join(QLatin1Char('\n'));
}

// A shown box of the log's designed size, focused for the keyboard.
class ShownLog {
public:
    ShownLog()
    {
        m_view.resize(265, 121);
        m_view.show();
        m_view.activateWindow();
        if (!QTest::qWaitForWindowActive(&m_view))
            qFatal("the log box was never shown");
        m_view.setFocus();
    }
    LogView& view() { return m_view; }
    QWidget* viewport() { return m_view.viewport(); }
    // Where a place of the text is on the screen, as the mouse reaches it.
    QPoint pointOf(LogPosition at) { return m_view.cursorRect(at).center(); }

private:
    LogView m_view;
};

// A key whose text is the character, as a keyboard of any layout sends it.
void typeCharacter(QWidget& widget, QChar character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &press);
}

// A text as an input method commits it, after showing it as preedit.
void commitText(QWidget& widget, const QString& text)
{
    QInputMethodEvent preedit(text, {});
    QApplication::sendEvent(&widget, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&widget, &commit);
}

// Presses keys as written in the tables: '\n' is Return, '<' Backspace, '>'
// Delete, '[' Shift+Left, ']' Shift+Right, the arrows are the arrow keys, '⇞'
// and '⇟' Page Up and Page Down; what stands between two
// '|' comes from an input method, and any other character is typed.
void pressKeys(LogView& view, const QString& keys)
{
    const std::map<char16_t, Qt::Key> arrows{{u'↑', Qt::Key_Up},     {u'↓', Qt::Key_Down},
                                             {u'←', Qt::Key_Left},   {u'→', Qt::Key_Right},
                                             {u'⇞', Qt::Key_PageUp}, {u'⇟', Qt::Key_PageDown}};
    const auto press = [&](QChar key) {
        if (key == u'\n')
            QTest::keyClick(&view, Qt::Key_Return);
        else if (key == u'<')
            QTest::keyClick(&view, Qt::Key_Backspace);
        else if (key == u'>')
            QTest::keyClick(&view, Qt::Key_Delete);
        else if (key == u'[')
            QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        else if (key == u']')
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        else if (const auto arrow = arrows.find(key.unicode()); arrow != arrows.end())
            QTest::keyClick(&view, arrow->second);
        else
            typeCharacter(view, key);
    };
    const QStringList parts = keys.split(u'|');
    for (qsizetype part = 0; part < parts.size(); ++part) {
        if (part % 2 == 1) {
            commitText(view, parts[part]);
            continue;
        }
        for (const QChar key : parts[part])
            press(key);
    }
}

} // namespace

class TestLogView : public QObject {
    Q_OBJECT

private slots:
    void appendingKeepsEveryLine_data();
    void appendingKeepsEveryLine();
    void theEndStaysInSightOnlyWhenItWasShown();
    void everyLineIsInReachOfTheScrollBars();
    void selectingAcrossLinesAndCopying_data();
    void selectingAcrossLinesAndCopying();
    void typingChangesOnlyTheBox_data();
    void typingChangesOnlyTheBox();
    void aScreenReaderReadsTheLog();
    void placesOutsideTheTextMeanItsEdges();
    void aColumnOutsideItsLineMeansTheLinesEdge_data();
    void aColumnOutsideItsLineMeansTheLinesEdge();
    void offsetsFollowEveryEdit_data();
    void offsetsFollowEveryEdit();
    void keysTakeWholeCharacters_data();
    void keysTakeWholeCharacters();
    void upAndDownNeverLandInsideACharacter();
    void anInputMethodsTextIsShownAtTheCursor();
    void aThirdClickSelectsTheLine_data();
    void aThirdClickSelectsTheLine();
    void aSelectionIsOfferedForAMiddleClick_data();
    void aSelectionIsOfferedForAMiddleClick();
    void typingIsUndoneAndRedone_data();
    void typingIsUndoneAndRedone();
    void aRightToLeftBoxLaysOutFromTheRight_data();
    void aRightToLeftBoxLaysOutFromTheRight();
    void paintingLeavesTheScrollBarsAlone_data();
    void paintingLeavesTheScrollBarsAlone();
};

void TestLogView::appendingKeepsEveryLine_data()
{
    QTest::addColumn<QStringList>("appended"); // one call each
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("one line") << QStringList{QStringLiteral("a")}
                              << QStringList{QStringLiteral("a")};
    QTest::newRow("lines in one go")
        << QStringList{QStringLiteral("a\nb"), QStringLiteral("c")}
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("empty lines stay")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("\nb")}
        << QStringList{QStringLiteral("a"), QString(), QString(), QStringLiteral("b")};
    QTest::newRow("a first empty line is taken by the next")
        << QStringList{QString(), QStringLiteral("a")} << QStringList{QStringLiteral("a")};
    QTest::newRow("Cyrillic and other scripts")
        << QStringList{QStringLiteral("Номер страницы 12345"), QStringLiteral("ελληνικά 😀")}
        << QStringList{QStringLiteral("Номер страницы 12345"), QStringLiteral("ελληνικά 😀")};
}

void TestLogView::appendingKeepsEveryLine()
{
    QFETCH(QStringList, appended);
    QFETCH(QStringList, lines);

    LogView view;
    QCOMPARE(view.toPlainText(), QString());
    for (const QString& piece : appended)
        view.appendLines(piece);
    QCOMPARE(linesOf(view), lines);
    QCOMPARE(view.toPlainText(), lines.join(QLatin1Char('\n')));

    view.clear();
    QCOMPARE(view.toPlainText(), QString());
    view.appendLines(QStringLiteral("after clearing"));
    QCOMPARE(linesOf(view), QStringList{QStringLiteral("after clearing")});
}

void TestLogView::theEndStaysInSightOnlyWhenItWasShown()
{
    ShownLog log;
    QScrollBar* const bar = log.view().verticalScrollBar();
    log.view().appendLines(numberedLines(200));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const QRect lastLine = log.view().cursorRect({199, 0});
    QVERIFY2(log.viewport()->rect().contains(lastLine), "the last line is not in sight");

    // Someone reading further up keeps their place.
    bar->setValue(10);
    log.view().appendLines(numberedLines(5));
    QCOMPARE(bar->value(), 10);
    bar->setValue(bar->maximum());
    log.view().appendLines(QStringLiteral("the very last"));
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(log.view().positionAt(log.view().cursorRect({205, 0}).center()).line, 205);
}

void TestLogView::everyLineIsInReachOfTheScrollBars()
{
    ShownLog log;
    constexpr int count = 20000;
    log.view().appendLines(numberedLines(count));
    QScrollBar* const vertical = log.view().verticalScrollBar();
    for (const int line : {0, 1, count / 2, count - 1}) {
        vertical->setValue(std::min(line, vertical->maximum()));
        const QRect shown = log.view().cursorRect({line, 0});
        QVERIFY2(log.viewport()->rect().contains(shown), qPrintable(QString::number(line)));
        QCOMPARE(log.view().positionAt(shown.center()), (LogPosition{line, 0}));
    }

    // A long line never wraps: it scrolls sideways to its end.
    const QString wide =
        QStringLiteral("/home/user/") + QString(300, u'x') + QStringLiteral("/end");
    log.view().appendLines(wide);
    QCOMPARE(log.view().lines().count(), count + 1);
    QScrollBar* const horizontal = log.view().horizontalScrollBar();
    QVERIFY(horizontal->maximum() > 0);
    horizontal->setValue(horizontal->maximum());
    vertical->setValue(vertical->maximum());
    const QRect end = log.view().cursorRect({count, wide.size()});
    QVERIFY2(log.viewport()->rect().contains(end),
             qPrintable(
                 QStringLiteral("the end at %1 of %2").arg(end.x()).arg(log.viewport()->width())));
}

void TestLogView::selectingAcrossLinesAndCopying_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("copied");

    QTest::newRow("with the mouse") << QStringLiteral("drag") << QStringLiteral("ond\nthird\nfo");
    QTest::newRow("clicking with Shift held")
        << QStringLiteral("shift-click") << QStringLiteral("ond\nthird\nfo");
    QTest::newRow("with the arrow keys")
        << QStringLiteral("keys") << QStringLiteral("ond\nthird\nfo");
    QTest::newRow("everything") << QStringLiteral("all")
                                << QStringLiteral("first\nsecond\nthird\nfourth");
}

void TestLogView::selectingAcrossLinesAndCopying()
{
    QFETCH(QString, how);
    QFETCH(QString, copied);

    ShownLog log;
    log.view().appendLines(QStringLiteral("first\nsecond\nthird\nfourth"));
    const LogPosition from{1, 3};
    const LogPosition to{3, 2};
    QGuiApplication::clipboard()->clear();
    if (how == QLatin1String("drag")) {
        QTest::mousePress(log.viewport(), Qt::LeftButton, {}, log.pointOf(from));
        QTest::mouseMove(log.viewport(), log.pointOf({2, 1}));
        QTest::mouseMove(log.viewport(), log.pointOf(to));
        QTest::mouseRelease(log.viewport(), Qt::LeftButton, {}, log.pointOf(to));
    } else if (how == QLatin1String("shift-click")) {
        QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, log.pointOf(from));
        QTest::mouseClick(log.viewport(), Qt::LeftButton, Qt::ShiftModifier, log.pointOf(to));
    } else if (how == QLatin1String("keys")) {
        QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, log.pointOf(from));
        QTest::keyClick(&log.view(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&log.view(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&log.view(), Qt::Key_Left, Qt::ShiftModifier);
    } else {
        QTest::keySequence(&log.view(), QKeySequence::SelectAll);
    }
    QCOMPARE(log.view().selectedText(), copied);
    QTest::keySequence(&log.view(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);

    // A click below the last line or left of the text finds the nearest place.
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, log.viewport()->rect().bottomRight());
    QCOMPARE(log.view().cursorPosition(), (LogPosition{3, 6}));
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, {1, 1});
    QCOMPARE(log.view().cursorPosition(), (LogPosition{0, 0}));
    if (how == QLatin1String("all")) {
        QTest::keySequence(&log.view(), QKeySequence::SelectAll);
    } else {
        log.view().setCursorPosition(from);
        log.view().setCursorPosition(to, true);
    }

    // The menu copies too.
    QGuiApplication::clipboard()->clear();
    const std::unique_ptr<QMenu> menu = log.view().createStandardContextMenu();
    for (QAction* const action : menu->actions()) {
        if (action->shortcut() == QKeySequence(QKeySequence::Copy))
            action->trigger();
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestLogView::typingChangesOnlyTheBox_data()
{
    QTest::addColumn<LogPosition>("at");
    QTest::addColumn<QString>("keys");      // as pressKeys reads them
    QTest::addColumn<QStringList>("lines"); // after "appended" has been appended as well

    QTest::newRow("typing at the end")
        << LogPosition{1, 6} << QStringLiteral("!")
        << QStringList{QStringLiteral("first"), QStringLiteral("second!"),
                       QStringLiteral("appended")};
    QTest::newRow("Return splits a line")
        << LogPosition{0, 2} << QStringLiteral("\n")
        << QStringList{QStringLiteral("fi"), QStringLiteral("rst"), QStringLiteral("second"),
                       QStringLiteral("appended")};
    QTest::newRow("Backspace at a line's start joins it to the one before")
        << LogPosition{1, 0} << QStringLiteral("<")
        << QStringList{QStringLiteral("firstsecond"), QStringLiteral("appended")};
    QTest::newRow("Delete at a line's end joins the next")
        << LogPosition{0, 5} << QStringLiteral(">")
        << QStringList{QStringLiteral("firstsecond"), QStringLiteral("appended")};
    QTest::newRow("typing replaces the selection")
        << LogPosition{1, 3} << QStringLiteral("[[[[[[X")
        << QStringList{QStringLiteral("firXond"), QStringLiteral("appended")};
    QTest::newRow("the keys stop at the end")
        << LogPosition{1, 4} << QStringLiteral("↓↓⇟→→→>!")
        << QStringList{QStringLiteral("first"), QStringLiteral("second!"),
                       QStringLiteral("appended")};
    QTest::newRow("the keys stop at the start")
        << LogPosition{1, 1} << QStringLiteral("↑↑⇞←←<!")
        << QStringList{QStringLiteral("!first"), QStringLiteral("second"),
                       QStringLiteral("appended")};
    QTest::newRow("through an input method")
        << LogPosition{0, 5} << QStringLiteral("|日本|!")
        << QStringList{QStringLiteral("first日本!"), QStringLiteral("second"),
                       QStringLiteral("appended")};
    QTest::newRow("Cyrillic") << LogPosition{0, 0} << QStringLiteral("лог ")
                              << QStringList{QStringLiteral("лог first"), QStringLiteral("second"),
                                             QStringLiteral("appended")};
}

void TestLogView::typingChangesOnlyTheBox()
{
    QFETCH(LogPosition, at);
    QFETCH(QString, keys);
    QFETCH(QStringList, lines);

    ShownLog log;
    log.view().appendLines(QStringLiteral("first\nsecond"));
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, log.pointOf(at));
    QCOMPARE(log.view().cursorPosition(), at);
    pressKeys(log.view(), keys);
    // New lines of the log come after what was typed, wherever the cursor is.
    log.view().appendLines(QStringLiteral("appended"));
    QCOMPARE(linesOf(log.view()), lines);
}

void TestLogView::aScreenReaderReadsTheLog()
{
    ShownLog log;
    log.view().setAccessibleName(QStringLiteral("лог работы программы"));
    log.view().appendLines(QStringLiteral("first\nвторая\nthird"));
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&log.view());
    QVERIFY(face != nullptr);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->state().multiLine);
    QVERIFY(face->state().editable);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("лог работы программы"));
    QAccessibleTextInterface* const text = face->textInterface();
    QVERIFY(text != nullptr);
    const QString all = QStringLiteral("first\nвторая\nthird");
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(text->text(3, 9), all.mid(3, 6));

    // The cursor and the line it stands on, as the reader follows the keys.
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, log.pointOf({1, 2}));
    QCOMPARE(text->cursorPosition(), 8);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
             QStringLiteral("вторая"));
    QCOMPARE(start, 6);
    QCOMPARE(end, 12);
    QTest::keyClick(&log.view(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    // Down keeps to where the cursor is drawn, a column or so along "third".
    QCOMPARE(start, 8);
    QCOMPARE(text->text(start, end), log.view().selectedText());
    QVERIFY2(log.view().selectedText().startsWith(QStringLiteral("орая\nt")),
             qPrintable(log.view().selectedText()));

    // Where the characters are drawn, and which is drawn where.
    const QRect rect = text->characterRect(13);
    QVERIFY(rect.isValid());
    QCOMPARE(text->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), 13);

    // It can set the cursor and the selection, and edit.
    text->setSelection(0, 1, 4);
    QCOMPARE(log.view().selectedText(), QStringLiteral("irs"));
    text->setCursorPosition(12);
    QCOMPARE(log.view().cursorPosition(), (LogPosition{1, 6}));
    face->editableTextInterface()->insertText(12, QStringLiteral("!"));
    QCOMPARE(log.view().lines().line(1), QStringLiteral("вторая!"));
}

void TestLogView::placesOutsideTheTextMeanItsEdges()
{
    LogView view;
    view.appendLines(QStringLiteral("ab\ncd"));
    QAccessibleTextInterface* const text =
        QAccessible::queryAccessibleInterface(&view)->textInterface();
    QCOMPARE(text->text(-5, 1000), QStringLiteral("ab\ncd"));
    text->setCursorPosition(1000);
    QCOMPARE(view.cursorPosition(), (LogPosition{1, 2}));
    text->setSelection(0, -3, 1);
    QCOMPARE(view.selectedText(), QStringLiteral("a"));

    // So does the view, for places beyond its lines.
    QCOMPARE(view.cursorRect({99, 99}), view.cursorRect({1, 2}));
    QCOMPARE(view.cursorRect({-1, -1}), view.cursorRect({0, 0}));
    view.ensureVisible({99, 0});
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

void TestLogView::aColumnOutsideItsLineMeansTheLinesEdge_data()
{
    QTest::addColumn<LogPosition>("at");
    QTest::addColumn<LogPosition>("bounded");
    QTest::addColumn<qsizetype>("offset"); // in "ab\ncd"
    QTest::newRow("past the first line's end")
        << LogPosition{0, 99} << LogPosition{0, 2} << qsizetype(2);
    QTest::newRow("one past the first line's end")
        << LogPosition{0, 3} << LogPosition{0, 2} << qsizetype(2);
    QTest::newRow("past the last line's end")
        << LogPosition{1, 99} << LogPosition{1, 2} << qsizetype(5);
    QTest::newRow("before a line's start")
        << LogPosition{1, -3} << LogPosition{1, 0} << qsizetype(3);
    QTest::newRow("below the last line") << LogPosition{5, 1} << LogPosition{1, 1} << qsizetype(4);
}

void TestLogView::aColumnOutsideItsLineMeansTheLinesEdge()
{
    QFETCH(LogPosition, at);
    QFETCH(LogPosition, bounded);
    QFETCH(qsizetype, offset);
    LogLines lines;
    lines.append(QStringLiteral("ab\ncd"));
    QCOMPARE(lines.bounded(at), bounded);
    QCOMPARE(lines.offsetOf(at), offset);
    QCOMPARE(lines.text({}, at), QStringLiteral("ab\ncd").left(offset));

    LogView view;
    view.appendLines(QStringLiteral("ab\ncd"));
    view.setCursorPosition(at);
    QCOMPARE(view.cursorPosition(), bounded);
}

void TestLogView::offsetsFollowEveryEdit_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("lines"); // appended first, so that edits meet many runs of lines
    QTest::newRow("a few lines") << 1U << 3;
    QTest::newRow("many lines") << 2U << 150;
    QTest::newRow("many empty lines") << 3U << -150;
}

// Appends and edits at random places, each checked against the text as one
// string: every offset and its line and column, both ways.
void TestLogView::offsetsFollowEveryEdit()
{
    QFETCH(quint32, seed);
    QFETCH(int, lines);

    QRandomGenerator random(seed);
    LogLines log;
    const auto someText = [&random] {
        static const QStringList pieces{QStringLiteral("a"), QStringLiteral("\n"),
                                        QStringLiteral("строка"), QStringLiteral("😀"), QString()};
        QString text;
        for (int piece = int(random.bounded(4)); piece > 0; --piece)
            text += pieces[random.bounded(pieces.size())];
        return text;
    };
    QStringList first;
    for (int line = 0; line < std::abs(lines); ++line)
        first << (lines > 0 ? QStringLiteral("line %1").arg(line) : QString());
    log.append(first.join(u'\n'));
    QString model = first.join(u'\n');

    const auto positionIn = [&model](qsizetype offset) {
        const QStringView before = QStringView(model).left(offset);
        const qsizetype lineFeed = before.lastIndexOf(u'\n');
        return LogPosition{before.count(u'\n'), offset - lineFeed - 1};
    };
    for (int edit = 0; edit < 200; ++edit) {
        if (random.bounded(4) == 0) {
            const QString appended = someText();
            model = log.isEmpty() ? appended : model + u'\n' + appended;
            log.append(appended);
        } else {
            // Never inside a character beyond the basic plane, which UTF-8 cannot keep halved.
            const auto whole = [&model](qsizetype at) {
                return at < model.size() && model[at].isLowSurrogate() ? at - 1 : at;
            };
            const qsizetype from = whole(random.bounded(model.size() + 1));
            const qsizetype to =
                whole(std::min<qsizetype>(model.size(), from + random.bounded(40)));
            const QString text = someText();
            log.replace(positionIn(from), positionIn(to), text);
            model.replace(from, to - from, text);
        }
        QCOMPARE(log.toPlainText(), model);
        QCOMPARE(log.characterCount(), model.size());
        for (qsizetype offset = 0; offset <= model.size(); ++offset) {
            const LogPosition at = log.positionOf(offset);
            QCOMPARE(at, positionIn(offset));
            QCOMPARE(log.offsetOf(at), offset);
        }
        // Beyond the text's ends stand for its ends.
        QCOMPARE(log.positionOf(-1), (LogPosition{}));
        QCOMPARE(log.positionOf(model.size() + 5), log.end());
    }
}

void TestLogView::keysTakeWholeCharacters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");   // where the cursor starts
    QTest::addColumn<QString>("keys"); // as pressKeys reads them
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    const QString emoji = QStringLiteral("a😀b");
    const QString accented = QStringLiteral("ae\u0301b"); // e and a combining acute accent
    QTest::newRow("Right over a character beyond the basic plane")
        << emoji << 1 << QStringLiteral("→") << emoji << 3 << QString();
    QTest::newRow("Left over it") << emoji << 3 << QStringLiteral("←") << emoji << 1 << QString();
    QTest::newRow("Backspace takes it whole")
        << emoji << 3 << QStringLiteral("<") << QStringLiteral("ab") << 1 << QString();
    QTest::newRow("Delete takes it whole")
        << emoji << 1 << QStringLiteral(">") << QStringLiteral("ab") << 1 << QString();
    QTest::newRow("Shift+Right selects it whole")
        << emoji << 1 << QStringLiteral("]") << emoji << 3 << QStringLiteral("😀");
    QTest::newRow("Right over a letter with its accent")
        << accented << 1 << QStringLiteral("→") << accented << 3 << QString();
    QTest::newRow("Backspace takes the letter with its accent")
        << accented << 3 << QStringLiteral("<") << QStringLiteral("ab") << 1 << QString();
    QTest::newRow("Delete takes the letter with its accent")
        << accented << 1 << QStringLiteral(">") << QStringLiteral("ab") << 1 << QString();
    QTest::newRow("Shift+Left selects the letter with its accent")
        << accented << 3 << QStringLiteral("[") << accented << 1 << QStringLiteral("e\u0301");
}

void TestLogView::keysTakeWholeCharacters()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QFETCH(QString, selected);

    ShownLog log;
    log.view().appendLines(line);
    log.view().setCursorPosition({0, column});
    pressKeys(log.view(), keys);
    QCOMPARE(log.view().lines().line(0), after);
    QCOMPARE(log.view().cursorPosition(), (LogPosition{0, cursor}));
    QCOMPARE(log.view().selectedText(), selected);
}

void TestLogView::upAndDownNeverLandInsideACharacter()
{
    ShownLog log;
    const QString pairs = QStringLiteral("😀😀😀😀😀😀");
    log.view().appendLines(QStringLiteral("abcdefghijkl\n") + pairs +
                           QStringLiteral("\nabcdefghijkl"));
    for (int column = 0; column <= 12; ++column) {
        for (const auto& [from, key] : {std::pair{0, Qt::Key_Down}, std::pair{2, Qt::Key_Up}}) {
            log.view().setCursorPosition({from, column});
            QTest::keyClick(&log.view(), key);
            const LogPosition at = log.view().cursorPosition();
            QCOMPARE(at.line, 1);
            QVERIFY2(at.column % 2 == 0,
                     qPrintable(QStringLiteral("from column %1 to %2").arg(column).arg(at.column)));
        }
    }
}

void TestLogView::anInputMethodsTextIsShownAtTheCursor()
{
    ShownLog log;
    log.view().appendLines(QStringLiteral("first\nsecond"));
    log.view().setCursorPosition({1, 6});
    // Where the input method puts its window: the box's own coordinates, in
    // which the viewport stands inside the frame.
    QVERIFY(log.viewport()->pos() != QPoint());
    const auto imRectangle = [&log] {
        const QRect inBox = log.view().inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return QRect(log.view().mapToGlobal(inBox.topLeft()), inBox.size());
    };
    const auto drawnAt = [&log](LogPosition at) {
        const QRect inViewport = log.view().cursorRect(at);
        return QRect(log.viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    };
    const QRect beforeComposing = drawnAt({1, 6});
    QCOMPARE(imRectangle(), beforeComposing);

    // Composing: the text is shown at the cursor but not yet in the line, and
    // the cursor stands where the input method says within it.
    const QList<QInputMethodEvent::Attribute> cursorAfterOne{
        {QInputMethodEvent::Cursor, 1, 1, QVariant()}};
    QInputMethodEvent composing(QStringLiteral("日本"), cursorAfterOne);
    QApplication::sendEvent(&log.view(), &composing);
    QCOMPARE(log.view().lines().line(1), QStringLiteral("second"));
    const QRect composed = imRectangle();
    QCOMPARE(composed, drawnAt({1, 6}));
    QVERIFY2(composed.x() > drawnAt({1, 6}).x() - 1, "the cursor stays before the text");
    QInputMethodEvent composingOn(QStringLiteral("日本"), {});
    QApplication::sendEvent(&log.view(), &composingOn); // the cursor after all of it
    const QRect afterAll = imRectangle();
    // It moved over the input method's text, not over the line's own.
    const int composedWidth = log.view().fontMetrics().horizontalAdvance(QStringLiteral("日本"));
    QVERIFY2(std::abs(afterAll.x() - beforeComposing.x() - composedWidth) <= 1,
             qPrintable(QStringLiteral("moved %1 for %2")
                            .arg(afterAll.x() - beforeComposing.x())
                            .arg(composedWidth)));
    QVERIFY2(
        afterAll.x() > composed.x(),
        qPrintable(QStringLiteral("%1 is not right of %2").arg(afterAll.x()).arg(composed.x())));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(&log.view(), &commit);
    QCOMPARE(log.view().lines().line(1), QStringLiteral("second日本"));
    QCOMPARE(log.view().cursorPosition(), (LogPosition{1, 8}));
    QCOMPARE(imRectangle(), drawnAt({1, 8}));
    QCOMPARE(log.view().inputMethodQuery(Qt::ImSurroundingText).toString(),
             QStringLiteral("second日本"));
    QCOMPARE(log.view().inputMethodQuery(Qt::ImCursorPosition).toInt(), 8);

    // A cursor the input method puts beyond its text stands at its end, not
    // in the line's text after it.
    log.view().setCursorPosition({1, 3});
    QApplication::sendEvent(&log.view(), &composingOn);
    const QRect atTheEnd = imRectangle();
    const QList<QInputMethodEvent::Attribute> cursorBeyond{
        {QInputMethodEvent::Cursor, 99, 1, QVariant()}};
    QInputMethodEvent composingBeyond(QStringLiteral("日本"), cursorBeyond);
    QApplication::sendEvent(&log.view(), &composingBeyond);
    QCOMPARE(imRectangle(), atTheEnd);

    // A click elsewhere ends the composing there.
    const QRect clicked = drawnAt({0, 2});
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, log.pointOf({0, 2}));
    QCOMPARE(log.view().cursorPosition(), (LogPosition{0, 2}));
    QCOMPARE(imRectangle(), clicked);
    QCOMPARE(log.view().lines().line(1), QStringLiteral("second日本"));

    // Composing over a selection takes its place.
    log.view().setCursorPosition({0, 0}, true);
    QApplication::sendEvent(&log.view(), &composingOn);
    QCOMPARE(log.view().lines().line(0), QStringLiteral("rst"));
    QCOMPARE(imRectangle(), drawnAt({0, 0}));
}

void TestLogView::aThirdClickSelectsTheLine_data()
{
    QTest::addColumn<LogPosition>("at");
    QTest::addColumn<bool>("elsewhere"); // the third click far from the other two
    QTest::addColumn<int>("dragTo");     // the line the held button moves to, or -1
    QTest::addColumn<QString>("selected");

    QTest::newRow("a line with its line feed")
        << LogPosition{1, 2} << false << -1 << QStringLiteral("second line\n");
    QTest::newRow("the last line") << LogPosition{2, 1} << false << -1 << QStringLiteral("third");
    QTest::newRow("a third click elsewhere is a click")
        << LogPosition{1, 2} << true << -1 << QString();
    QTest::newRow("dragging on takes whole lines")
        << LogPosition{1, 2} << false << 2 << QStringLiteral("second line\nthird");
    QTest::newRow("dragging back takes whole lines")
        << LogPosition{1, 2} << false << 0 << QStringLiteral("first\nsecond line\n");
}

void TestLogView::aThirdClickSelectsTheLine()
{
    QFETCH(LogPosition, at);
    QFETCH(bool, elsewhere);
    QFETCH(int, dragTo);
    QFETCH(QString, selected);

    ShownLog log;
    log.view().appendLines(QStringLiteral("first\nsecond line\nthird"));
    QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, log.pointOf(at));
    QVERIFY(log.view().hasSelection()); // the word
    const QPoint third = elsewhere ? log.pointOf({0, 4}) : log.pointOf(at);
    QTest::mousePress(log.viewport(), Qt::LeftButton, {}, third);
    const QPoint released = dragTo < 0 ? third : log.pointOf({dragTo, 1});
    if (dragTo >= 0)
        QTest::mouseMove(log.viewport(), released);
    QTest::mouseRelease(log.viewport(), Qt::LeftButton, {}, released);
    QCOMPARE(log.view().selectedText(), selected);
}

void TestLogView::aSelectionIsOfferedForAMiddleClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("offered");

    QTest::newRow("dragged") << QStringLiteral("drag") << QStringLiteral("ond\nth");
    QTest::newRow("double-clicked") << QStringLiteral("double") << QStringLiteral("second");
    QTest::newRow("triple-clicked") << QStringLiteral("triple") << QStringLiteral("second\n");
    QTest::newRow("with the keys") << QStringLiteral("keys") << QStringLiteral("on");
}

void TestLogView::aSelectionIsOfferedForAMiddleClick()
{
    QFETCH(QString, how);
    QFETCH(QString, offered);

    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("This platform has no primary selection; the X11 run of this test checks it");
    ShownLog log;
    log.view().appendLines(QStringLiteral("first\nsecond\nthird"));
    clipboard->setText(QStringLiteral("not this"), QClipboard::Selection);
    const QPoint inSecond = log.pointOf({1, 3});
    if (how == QLatin1String("drag")) {
        QTest::mousePress(log.viewport(), Qt::LeftButton, {}, inSecond);
        QTest::mouseMove(log.viewport(), log.pointOf({2, 2}));
        QTest::mouseRelease(log.viewport(), Qt::LeftButton, {}, log.pointOf({2, 2}));
    } else if (how == QLatin1String("double")) {
        QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, inSecond);
    } else if (how == QLatin1String("triple")) {
        QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, inSecond);
        QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, inSecond);
    } else {
        log.view().setCursorPosition({1, 3});
        pressKeys(log.view(), QStringLiteral("]]"));
    }
    QCOMPARE(log.view().selectedText(), offered);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), offered);

    // A middle-click puts it where it clicks, as typing would.
    QTest::mouseClick(log.viewport(), Qt::MiddleButton, {}, log.pointOf({0, 5}));
    QCOMPARE(log.view().lines().line(0), QStringLiteral("first") + offered.section(u'\n', 0, 0));
    QCOMPARE(log.view().toPlainText().count(offered), 2);
}

void TestLogView::typingIsUndoneAndRedone_data()
{
    QTest::addColumn<LogPosition>("at");
    QTest::addColumn<QString>("keys"); // as pressKeys reads them
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("steps"); // undone one at a time, back to "first", "second"

    QTest::newRow("typed characters, in one step")
        << LogPosition{0, 5} << QStringLiteral("abc")
        << QStringList{QStringLiteral("firstabc"), QStringLiteral("second")} << 1;
    QTest::newRow("typing, moving away and typing again")
        << LogPosition{0, 5} << QStringLiteral("ab←←x")
        << QStringList{QStringLiteral("firstxab"), QStringLiteral("second")} << 2;
    QTest::newRow("Backspace and Delete")
        << LogPosition{1, 3} << QStringLiteral("<>")
        << QStringList{QStringLiteral("first"), QStringLiteral("send")} << 2;
    QTest::newRow("Return, which joins the lines again")
        << LogPosition{0, 2} << QStringLiteral("\n")
        << QStringList{QStringLiteral("fi"), QStringLiteral("rst"), QStringLiteral("second")} << 1;
    QTest::newRow("typing over a selection")
        << LogPosition{1, 3} << QStringLiteral("[[XY")
        << QStringList{QStringLiteral("first"), QStringLiteral("sXYond")} << 1;
    QTest::newRow("an input method's text")
        << LogPosition{0, 0} << QStringLiteral("|日本|")
        << QStringList{QStringLiteral("日本first"), QStringLiteral("second")} << 1;
}

void TestLogView::typingIsUndoneAndRedone()
{
    QFETCH(LogPosition, at);
    QFETCH(QString, keys);
    QFETCH(QStringList, typed);
    QFETCH(int, steps);

    ShownLog log;
    LogView& view = log.view();
    view.appendLines(QStringLiteral("first\nsecond"));
    const QStringList before = linesOf(view);
    QVERIFY(!view.isUndoAvailable());
    view.setCursorPosition(at);
    pressKeys(view, keys);
    QCOMPARE(linesOf(view), typed);
    // The program's lines come in meanwhile, and are never undone.
    view.appendLines(QStringLiteral("appended"));
    const auto plus = [](QStringList lines) {
        return lines << QStringLiteral("appended");
    };

    for (int step = 0; step < steps; ++step)
        QTest::keySequence(&view, QKeySequence::Undo);
    QCOMPARE(linesOf(view), plus(before));
    QVERIFY(!view.isUndoAvailable());
    QTest::keySequence(&view, QKeySequence::Undo); // nothing left to undo
    QCOMPARE(linesOf(view), plus(before));

    for (int step = 0; step < steps; ++step)
        QTest::keySequence(&view, QKeySequence::Redo);
    QCOMPARE(linesOf(view), plus(typed));
    QVERIFY(!view.isRedoAvailable());

    // The menu undoes as well, in Qt's words.
    const auto triggered = [&view](QKeySequence::StandardKey key) {
        const std::unique_ptr<QMenu> menu = view.createStandardContextMenu();
        for (QAction* const action : menu->actions()) {
            if (action->shortcut() == QKeySequence(key)) {
                QVERIFY(action->isEnabled());
                action->trigger();
            }
        }
    };
    for (int step = 0; step < steps; ++step)
        triggered(QKeySequence::Undo);
    QCOMPARE(linesOf(view), plus(before));
    triggered(QKeySequence::Redo);
    QVERIFY(view.isUndoAvailable());

    // Typing anew forgets what was undone.
    view.undo();
    typeCharacter(view, u'!');
    QVERIFY(!view.isRedoAvailable());
}

void TestLogView::aRightToLeftBoxLaysOutFromTheRight_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("line");

    QTest::newRow("left to right") << Qt::LeftToRight << QStringLiteral("abc");
    QTest::newRow("right to left, Hebrew") << Qt::RightToLeft << QStringLiteral("שלום");
    QTest::newRow("right to left, Latin") << Qt::RightToLeft << QStringLiteral("abc");
}

void TestLogView::aRightToLeftBoxLaysOutFromTheRight()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, line);

    ShownLog log;
    log.view().setLayoutDirection(direction);
    const QString wide = line.repeated(60);
    log.view().appendLines(line + QStringLiteral("\n") + wide);
    const int middle = log.viewport()->width() / 2;
    const bool fromTheRight = direction == Qt::RightToLeft;
    for (int column = 0; column <= line.size(); ++column) {
        const QRect at = log.view().cursorRect({0, column});
        QVERIFY2(log.viewport()->rect().contains(at.center()), qPrintable(QString::number(column)));
        QVERIFY2((at.x() > middle) == fromTheRight,
                 qPrintable(QStringLiteral("column %1 at %2").arg(column).arg(at.x())));
        // Within the line, where the direction of the text cannot make two places one.
        if (column > 0 && column < line.size())
            QCOMPARE(log.view().positionAt(at.center()), (LogPosition{0, column}));
    }
    // A long line shows the end at the box's starting side, and scrolls to the other.
    const auto shown = [&log](int column) {
        return log.viewport()->rect().contains(log.view().cursorRect({1, column}).center());
    };
    const int xOfStart = log.view().cursorRect({1, 0}).x();
    const int xOfEnd = log.view().cursorRect({1, long(wide.size())}).x();
    const int near = (xOfStart < xOfEnd) != fromTheRight ? 0 : int(wide.size());
    const int far = int(wide.size()) - near;
    QVERIFY2(shown(near), qPrintable(QStringLiteral("%1 and %2").arg(xOfStart).arg(xOfEnd)));
    QVERIFY(!shown(far));
    log.view().setCursorPosition({1, far});
    QVERIFY(shown(far));
}

void TestLogView::paintingLeavesTheScrollBarsAlone_data()
{
    QTest::addColumn<int>("after"); // lines appended after the wide one, in the same go
    QTest::newRow("a wide line appended in sight") << 0;
    QTest::newRow("a wide line scrolled into sight") << 100;
}

void TestLogView::paintingLeavesTheScrollBarsAlone()
{
    QFETCH(int, after);

    ShownLog log;
    // The wide line has fewer characters than the narrow one before it.
    QString lines = QString(60, u'i') + QStringLiteral("\n") + QString(40, u'W');
    if (after > 0)
        lines += QStringLiteral("\n") + numberedLines(after);
    log.view().appendLines(lines);
    QCoreApplication::processEvents(); // the lines in sight are measured
    log.view().verticalScrollBar()->setValue(0);
    QScrollBar* const horizontal = log.view().horizontalScrollBar();
    QSignalSpy changed(horizontal, &QScrollBar::rangeChanged);
    log.viewport()->repaint();
    QCOMPARE(changed.count(), 0);
    // The wide line is in reach all the same, once the box is back in the event loop.
    QTRY_VERIFY(horizontal->maximum() > 0);
    horizontal->setValue(horizontal->maximum());
    const QRect end = log.view().cursorRect({1, 40});
    QVERIFY2(log.viewport()->rect().contains(end.center()),
             qPrintable(
                 QStringLiteral("the end at %1 of %2").arg(end.x()).arg(log.viewport()->width())));
}

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
