#include "WorkProgress.h"

#include "ApplicationTitle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

// Keeps the user's input from the window while long work runs, as a modal
// box would. The box is not modal: Qt drops the window system's close of a
// window that a modal box blocks, and the user could not close the window
// during the work. The close itself passes, and so does painting.
class WorkProgress::InputHold : public QObject {
public:
    InputHold(QWidget& window, QProgressDialog& box) : m_window(window), m_box(box)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == &m_box && event->spontaneous()) {
            // Closed by the window system (Alt+F4): the user means the program.
            event->ignore();
            m_window.close();
            return true;
        }
        if (!inWindow(watched))
            return false;
        if (event->type() == QEvent::WindowActivate) {
            // The keyboard stays with the box, where Escape cancels.
            m_box.activateWindow();
            return false;
        }
        return isInput(event->type());
    }

private:
    bool inWindow(const QObject* object) const
    {
        for (; object != nullptr; object = object->parent()) {
            if (object->isWidgetType())
                return static_cast<const QWidget*>(object)->window() == &m_window;
            if (object->isWindowType())
                return object == m_window.windowHandle();
        }
        return false;
    }

    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    QWidget& m_window;
    QProgressDialog& m_box;
};

WorkProgress::WorkProgress(QWidget& window, const Clock& clock, int total, Describe describe,
                           BringUpToDate bringUpToDate)
    : m_window(window), m_clock(clock), m_total(total), m_describe(std::move(describe)),
      m_bringUpToDate(std::move(bringUpToDate)), m_start(clock.now()), m_lastTick(m_start)
{}

WorkProgress::~WorkProgress() = default;

void WorkProgress::setTotal(int total)
{
    m_total = total;
    if (m_box)
        m_box->setMaximum(total);
}

bool WorkProgress::goOn(int done)
{
    const Clock::TimePoint now = m_clock.now();
    if (now - m_lastTick < tick || (!m_box && now - m_start < showAfter))
        return !(m_box && m_box->wasCanceled());
    m_lastTick = now;
    m_bringUpToDate();
    if (!m_box) {
        openBox(done);
    } else {
        m_box->setLabelText(m_describe(done));
        m_box->setValue(done);
        QCoreApplication::processEvents();
    }
    return !m_box->wasCanceled();
}

void WorkProgress::openBox(int done)
{
    m_box = std::make_unique<QProgressDialog>(m_describe(done), QStringLiteral("Отмена"), 0,
                                              m_total, &m_window);
    m_box->setObjectName(QStringLiteral("WorkProgress"));
    m_box->setWindowTitle(applicationTitle());
    m_box->setAutoReset(false);
    m_box->setAutoClose(false);
    auto* const bar = new QProgressBar(m_box.get());
    bar->setFormat(QStringLiteral("%v из %m"));
    m_box->setBar(bar);
    m_box->setRange(0, m_total);
    m_box->setMinimumDuration(0);
    m_box->setValue(done);
    // Wide enough for the whole title beside the frame's buttons: a window
    // manager draws its caption in a bolder face than the box's own text.
    QFont titleFont = m_box->font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int wanted = title.horizontalAdvance(m_box->windowTitle()) + 8 * title.height();
    const int room = m_window.screen()->availableGeometry().width();
    m_box->setMinimumWidth(std::min(wanted, room));
    m_hold = std::make_unique<InputHold>(m_window, *m_box);
    m_cursor.emplace(Qt::BusyCursor);

    m_box->show();
    m_box->activateWindow();
    // The window system shows a new window and hands it the keyboard a
    // moment later; the work waits for that, a bounded time, so the box is
    // painted as it appears and Escape reaches it from the start.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(waitToShow);
    while ((!m_box->windowHandle()->isExposed() || !m_box->isActiveWindow()) && limit.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
