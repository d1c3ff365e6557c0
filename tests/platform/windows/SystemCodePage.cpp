#include "SystemCodePage.h"

#include <windows.h>

// The system's code page functions, with no best fit: a character the code
// page lacks must not come back as a look-alike.

QString systemDecodes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    std::wstring wide(static_cast<size_t>(bytes.size()), L'\0');
    const int length = ::MultiByteToWideChar(1251, 0, bytes.data(), int(bytes.size()), wide.data(),
                                             int(wide.size()));
    return QString::fromWCharArray(wide.data(), length);
}

std::optional<QByteArray> systemEncodes(QStringView text)
{
    if (text.isEmpty())
        return QByteArray();
    const std::wstring wide = text.toString().toStdWString();
    QByteArray bytes(2 * text.size() + 2, '\0');
    BOOL usedDefault = FALSE;
    const int length =
        ::WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                              bytes.data(), int(bytes.size()), nullptr, &usedDefault);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}
