#include "PlatformError.h"

#include <utility>

PlatformError::PlatformError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{}

PlatformError PlatformError::cannotOpenFile(const QString& path)
{
    return PlatformError(QStringLiteral("Cannot open file %1").arg(path));
}

PlatformError PlatformError::cannotCreateFile(const QString& path)
{
    return PlatformError(QStringLiteral("Cannot create file %1").arg(path));
}

PlatformError PlatformError::textExceedsMemoCapacity()
{
    return PlatformError(QStringLiteral("Text exceeds memo capacity"));
}
