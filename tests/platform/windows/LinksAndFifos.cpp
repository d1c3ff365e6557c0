#include "LinksAndFifos.h"

#include <windows.h>

QString makeSymbolicLink(const QString& target, const QString& path)
{
    // Without administrator rights a link can be made only in developer mode.
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    const std::wstring link = path.toStdWString();
    if (!::CreateSymbolicLinkW(link.c_str(), target.toStdWString().c_str(), flags))
        return QStringLiteral("the system makes no symbolic link here (error %1)")
            .arg(::GetLastError());
    // Wine 8 answers success and makes nothing.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return QStringLiteral("the system said it made a symbolic link, and made none");
    return {};
}

QString makeFifo(const QString&)
{
    return QStringLiteral("Windows has no fifos in folders");
}
