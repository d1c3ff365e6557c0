#pragma once

#include "TestFolder.h"
#include "platform/Cp1251.h"
#include "window/Clock.h"
#include "window/Dialogs.h"
#include "window/FileListBox.h"
#include "window/LogView.h"
#include "window/TDirectoryEdit.h"
#include "window/TForm1.h"
#include "window/WorkProgress.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QQueue>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

// Answers the window's boxes and folder browser without a person, and notes
// each box together with what the window showed while it waited.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Confirm, ErrorReport, ChooseFolder, ChooseSaveFile };

    static constexpr int noCursor = -1;

    struct Shown {
        Kind kind;
        QString text;      // a folder browser's or file box's caption
        QString start;     // where a folder browser or file box starts
        int cursor;        // the cursor shape while the box waited
        int cursorBeneath; // the one that comes back after it: the handler's
        QString log;       // the log as it stood
        QString body;      // the body box as it stood
    };

    std::vector<Shown> shown;
    QQueue<bool> confirmAnswers;     // No once they run out
    QQueue<QString> folderAnswers;   // cancelled once they run out
    QQueue<QString> saveFileAnswers; // cancelled once they run out

    void message(QWidget* parent, const QString& text) override
    {
        note(Kind::Message, parent, text);
    }
    bool confirm(QWidget* parent, const QString& text) override
    {
        note(Kind::Confirm, parent, text);
        return !confirmAnswers.isEmpty() && confirmAnswers.dequeue();
    }
    void errorReport(QWidget* parent, const QString& text) override
    {
        note(Kind::ErrorReport, parent, text);
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override
    {
        note(Kind::ChooseFolder, parent, caption, start);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start) override
    {
        note(Kind::ChooseSaveFile, parent, caption, start);
        return saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.dequeue();
    }

private:
    static int currentCursor()
    {
        const QCursor* const cursor = QGuiApplication::overrideCursor();
        return cursor == nullptr ? noCursor : int(cursor->shape());
    }

    // Looks beneath the top cursor and puts it back as it was.
    static int cursorBeneath()
    {
        const QCursor* const top = QGuiApplication::overrideCursor();
        if (top == nullptr)
            return noCursor;
        const QCursor kept = *top;
        QGuiApplication::restoreOverrideCursor();
        const int beneath = currentCursor();
        QGuiApplication::setOverrideCursor(kept);
        return beneath;
    }

    void note(Kind kind, QWidget* parent, const QString& text, const QString& start = {})
    {
        const auto* const log = parent->findChild<LogView*>(QStringLiteral("LogMemo"));
        const auto* const body = parent->findChild<QPlainTextEdit*>(QStringLiteral("BodyMemo"));
        shown.push_back({kind, text, start, currentCursor(), cursorBeneath(),
                         log ? log->toPlainText() : QString(),
                         body ? body->toPlainText() : QString()});
    }
};

// A clock set by the test: a date of its choosing, and a steady time that
// moves on by a fixed step each time it is read (not at all by default), so
// that long work looks as long as the test needs.
class TestClock final : public Clock {
public:
    static inline const QDate defaultDate{2031, 3, 9};

    explicit TestClock(std::chrono::milliseconds stepPerReading = {}, QDate date = defaultDate)
        : m_step(stepPerReading), m_date(date)
    {}
    QDate today() const override { return m_date; }
    TimePoint now() const override
    {
        m_now += m_step;
        return m_now;
    }
    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - TimePoint());
    }

private:
    const std::chrono::milliseconds m_step;
    const QDate m_date;
    mutable TimePoint m_now;
};

// The real window with scripted boxes and a test clock; shown unless a test
// only reads its properties.
class WindowUnderTest {
public:
    enum class Show { Yes, No };

    explicit WindowUnderTest(Show show = Show::Yes,
                             std::unique_ptr<TestClock> clock = std::make_unique<TestClock>())
    {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        m_dialogs = dialogs.get();
        m_clock = clock.get();
        m_form = std::make_unique<TForm1>(std::move(dialogs), std::move(clock));
        if (show == Show::Yes) {
            m_form->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        }
    }
    explicit WindowUnderTest(std::unique_ptr<TestClock> clock)
        : WindowUnderTest(Show::Yes, std::move(clock))
    {}

    TForm1& form() const { return *m_form; }
    ScriptedDialogs& dialogs() const { return *m_dialogs; }
    const TestClock& clock() const { return *m_clock; }
    void close() { m_form.reset(); }

    template <typename Widget> Widget* find(const char* name) const
    {
        auto* const widget = m_form->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("The window has no %s", name);
        return widget;
    }

    FileListBox* list() const { return find<FileListBox>("ListBox1"); }
    QStringList items() const
    {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row)
            texts << list()->item(row)->text();
        return texts;
    }
    QString log() const { return find<LogView>("LogMemo")->toPlainText(); }
    QStringList logLines() const
    {
        const QString text = log();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    QString body() const { return find<QPlainTextEdit>("BodyMemo")->toPlainText(); }
    QString status() const { return find<QStatusBar>("StatusBar1")->currentMessage(); }

    void click(const char* button) const
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
    }
    void setFolders(const QString& source, const QString& destination) const
    {
        find<TDirectoryEdit>("DirectoryEdit1")->setText(source);
        find<TDirectoryEdit>("DirectoryEdit2")->setText(destination);
    }
    void setChoices(bool rename, bool move) const
    {
        find<QAbstractButton>("RenameCheckBox")->setChecked(rename);
        find<QAbstractButton>("CheckBox1")->setChecked(move);
    }
    // How many pages were analysed: each analysis logs one separator first.
    int analyses() const { return int(logLines().count(separator)); }

    static inline const QString separator = QStringLiteral("---------------------------");

private:
    ScriptedDialogs* m_dialogs = nullptr;
    TestClock* m_clock = nullptr;
    std::unique_ptr<TForm1> m_form;
};

// The paths the log shows as analysed, one per analysis.
inline QStringList analysedPaths(const WindowUnderTest& window)
{
    QStringList paths;
    const QStringList lines = window.logLines();
    for (qsizetype at = 0; at + 1 < lines.size(); ++at) {
        if (lines[at] == WindowUnderTest::separator)
            paths << lines[at + 1];
    }
    return paths;
}

// A mouse gesture on a widget of a window, sent to the window as the system
// would send it, so that a double click comes as two clicks and Qt's
// double-click event.
inline void mouseOn(QWidget* widget, QTest::MouseAction action, QPoint at,
                    Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* const window = widget->window();
    QTest::mouseEvent(action, window->windowHandle(), button, modifiers, widget->mapTo(window, at));
}

// A saved page of the forum with a digital name and a title, in the pages'
// code page.
inline QByteArray savedPage(const QByteArray& digitalName, const QByteArray& forum = "9",
                            const QString& title = QStringLiteral("Тема"))
{
    return "<html><title>" + encodeCp1251WithReferences(title) +
           "</title>\n<a href=\"/cgi-bin/forum/forum" + forum + ".cgi?read=1\">" +
           encodeCp1251WithReferences(QStringLiteral("Сообщение")) + "</a>\n<!---end---><!--- " +
           digitalName + " --->\n</html>";
}

// A page's text as the body box shows it.
inline QString shownBody(const QByteArray& page)
{
    QString text = decodeCp1251(page);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// No cursor is left over after a handler.
#define QVERIFY_NO_OVERRIDE_CURSOR() QCOMPARE(QGuiApplication::overrideCursor(), nullptr)
