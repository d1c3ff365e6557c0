#pragma once

#include "Clock.h"
#include "OverrideCursor.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

// The progress of long work inside a handler. Once the work has run for
// about half a second, a progress box shows what is being done, "N из M" and
// Cancel. From then on, twice a second, the window is brought up to date and
// the events that have come in are processed: the only event processing
// inside a handler. Meanwhile the window takes no input, so no other handler
// starts, but it still hears the window system's close: the work then stops
// after the item at hand and the window closes. Closing the box itself the
// same way (Alt+F4) closes the window too; Cancel and Escape only stop.
class WorkProgress {
public:
    // What the box says is being done once so many items are done.
    using Describe = std::function<QString(int done)>;
    // Shows in the window what is done so far.
    using BringUpToDate = std::function<void()>;

    static constexpr std::chrono::milliseconds showAfter{500};
    // Two rounds of events a second keep the window answering and the
    // selection moving in sight; each round repaints the window, and more of
    // them would cost the batch more than they show.
    static constexpr std::chrono::milliseconds tick{500};
    // How long the work waits at most for the window system to show the box,
    // so that it is painted as it opens and not blank until the next round.
    static constexpr std::chrono::milliseconds waitToShow{250};

    WorkProgress(QWidget& window, const Clock& clock, int total, Describe describe,
                 BringUpToDate bringUpToDate);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    void setTotal(int total);

    // Told after each item; false once the user has asked to stop.
    bool goOn(int done);

private:
    class InputHold;

    void openBox(int done);

    QWidget& m_window;
    const Clock& m_clock;
    int m_total;
    Describe m_describe;
    BringUpToDate m_bringUpToDate;
    const Clock::TimePoint m_start;
    Clock::TimePoint m_lastTick;
    std::unique_ptr<QProgressDialog> m_box;
    std::unique_ptr<InputHold> m_hold;      // while the box shows; goes before it
    std::optional<OverrideCursor> m_cursor; // the work goes on, and Cancel can be pressed
};
