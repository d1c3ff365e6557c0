#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error the platform pieces raise: a file that cannot be opened or
// created, or a text too large for the body box. It carries the message shown
// to the user as is.
class PlatformError : public std::exception {
public:
    explicit PlatformError(QString message);

    [[nodiscard]] static PlatformError cannotOpenFile(const QString& path);
    [[nodiscard]] static PlatformError cannotCreateFile(const QString& path);
    [[nodiscard]] static PlatformError textExceedsMemoCapacity();

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
