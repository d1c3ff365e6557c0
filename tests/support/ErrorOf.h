#pragma once

#include "platform/PlatformError.h"

#include <QString>

// The message of the platform error a call raises, or "<no error>".
QString errorOf(const auto& call)
{
    try {
        call();
    } catch (const PlatformError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}
