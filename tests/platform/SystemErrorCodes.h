#pragma once

#include <QList>
#include <QString>

#include <system_error>

// A code of the system's own numbers, and the words the program gives it.
struct NamedErrorCode {
    const char* name;
    std::error_code code;
    QString words; // empty for a code the program has no words of its own for
};

// The system's numbers for the common errors of file operations, as its side
// of platform/ hands them back, and one it leaves to the system.
QList<NamedErrorCode> systemErrorCodes();
