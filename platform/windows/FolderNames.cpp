#include "FolderNames.h"

#include "FileNames.h"
#include "WindowsFiles.h"

#include <filesystem>
#include <memory>
#include <type_traits>

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

bool isFolder(const WIN32_FIND_DATAW& entry)
{
    const QStringView name(entry.cFileName);
    return name != u"." && name != u".." &&
           (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

} // namespace

bool sameFileName(QStringView one, QStringView other)
{
    // The call refuses a null text, which an empty name may be.
    if (one.isEmpty() || other.isEmpty())
        return one.isEmpty() && other.isEmpty();
    // The ordinal comparison ignoring case is the one NTFS makes, by its
    // upper-case table, not by the user's locale.
    return ::CompareStringOrdinal(reinterpret_cast<LPCWCH>(one.utf16()), int(one.size()),
                                  reinterpret_cast<LPCWCH>(other.utf16()), int(other.size()),
                                  TRUE) == CSTR_EQUAL;
}

QString fileNameKey(QStringView name)
{
    // NTFS compares names by its upper-case table, which maps each unit alone.
    QString key = name.toString();
    if (!key.isEmpty())
        ::CharUpperBuffW(reinterpret_cast<LPWSTR>(key.data()), DWORD(key.size()));
    return key;
}

QStringList findFolders(const QString& folder)
{
    QStringList names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(
        widePath(composePath(folder, QStringLiteral("*"))).c_str(), FindExInfoBasic, &entry,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    const UniqueSearch owned(search);
    do {
        if (isFolder(entry))
            names.push_back(QString::fromWCharArray(entry.cFileName));
    } while (::FindNextFileW(search, &entry));
    return ::GetLastError() == ERROR_NO_MORE_FILES ? names : QStringList();
}

std::error_code makeFolders(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(widePath(path), error);
    return error;
}
