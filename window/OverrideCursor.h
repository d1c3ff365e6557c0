#pragma once

#include <QCursor>
#include <QGuiApplication>

// Shows a cursor over the whole application for as long as it lives. They
// stack: the innermost shows, and leaving it brings back the one beneath.
class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};
