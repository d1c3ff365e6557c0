#include "WorkProgress.h"

#include "ApplicationTitle.h"

#include <QProgressBar>
#include <QProgressDialog>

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
    if (!m_box)
        openBox(done);
    m_box->setLabelText(m_describe(done));
    // A modal box that shows processes the events that have come in here.
    m_box->setValue(done);
    return !m_box->wasCanceled();
}

void WorkProgress::openBox(int done)
{
    m_box = std::make_unique<QProgressDialog>(m_describe(done), QStringLiteral("Отмена"), 0,
                                              m_total, &m_window);
    m_box->setObjectName(QStringLiteral("WorkProgress"));
    m_box->setWindowTitle(applicationTitle());
    m_box->setWindowModality(Qt::WindowModal);
    m_box->setAutoReset(false);
    m_box->setAutoClose(false);
    auto* const bar = new QProgressBar(m_box.get());
    bar->setFormat(QStringLiteral("%v из %m"));
    m_box->setBar(bar);
    m_box->setRange(0, m_total);
    // The half second has passed already: the box shows with the next value,
    // and processes events with each one after that.
    m_box->setMinimumDuration(0);
    m_box->setValue(0);
    m_cursor.emplace(Qt::BusyCursor);
}
