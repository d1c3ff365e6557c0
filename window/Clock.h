#pragma once

#include <QDate>

#include <chrono>

// What the window asks of the time: today's date for an index's heading, and
// a steady clock that paces the progress of long work. The window owns one,
// so that tests can set the date and let time run as they need.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual QDate today() const = 0;
    virtual TimePoint now() const = 0;
};

// The local date and the system's steady clock.
class SystemClock final : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};
