#include "FileSearch.h"

#include "FileNames.h"
#include "WindowsFiles.h"

#include <utility>

namespace {

// The attributes a listed entry may carry: read-only, hidden, system,
// volume label, folder and archive. Anything else (normal, temporary, not
// content-indexed, a reparse point, ...) leaves it out.
constexpr DWORD allowedAttributes = 63;

std::optional<FolderReadFailureForTests::Failure>& failureForTests()
{
    static std::optional<FolderReadFailureForTests::Failure> failure;
    return failure;
}

struct SearchCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

// A search's entries one by one, each entry or the error that ended them
// (ERROR_NO_MORE_FILES at the end).
class SearchEntries {
public:
    explicit SearchEntries(const QString& pattern)
    {
        // The basic level leaves the short name out of the entry; the system
        // still matches the mask against it where the volume keeps one.
        const HANDLE search =
            ::FindFirstFileExW(widePath(pattern).c_str(), FindExInfoBasic, &m_entry,
                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search != INVALID_HANDLE_VALUE)
            m_search.reset(search);
    }

    // Whether the search could start: the folder exists and could be opened.
    bool isOpen() const { return m_search != nullptr; }

    // The next entry, or nothing with the reason in error.
    const WIN32_FIND_DATAW* next(DWORD& error)
    {
        const std::optional<FolderReadFailureForTests::Failure>& failure = failureForTests();
        if (failure && m_delivered == failure->entries) {
            error = static_cast<DWORD>(failure->error);
            return nullptr;
        }
        if (m_delivered++ > 0 && !::FindNextFileW(m_search.get(), &m_entry)) {
            error = ::GetLastError();
            return nullptr;
        }
        return &m_entry;
    }

private:
    UniqueSearch m_search;
    WIN32_FIND_DATAW m_entry{};
    int m_delivered = 0;
};

bool isFound(const WIN32_FIND_DATAW& entry)
{
    const std::wstring_view name(entry.cFileName);
    if (name == L"." || name == L"..")
        return false;
    return (entry.dwFileAttributes & allowedAttributes) == entry.dwFileAttributes;
}

} // namespace

std::optional<QStringList> findFiles(const QString& folder, QStringView mask)
{
    QStringList names;
    SearchEntries entries(composePath(folder, mask.toString()));
    // No folder, no entry that matches, or a folder that cannot be opened.
    if (!entries.isOpen())
        return names;
    for (;;) {
        DWORD error = 0;
        const WIN32_FIND_DATAW* const entry = entries.next(error);
        if (entry == nullptr)
            return error == ERROR_NO_MORE_FILES ? std::optional(std::move(names)) : std::nullopt;
        if (isFound(*entry))
            names.push_back(QString::fromWCharArray(entry->cFileName));
    }
}

FolderReadFailureForTests::FolderReadFailureForTests(int entries, int error)
    : m_previous(std::exchange(failureForTests(), Failure{entries, error}))
{}

FolderReadFailureForTests::~FolderReadFailureForTests()
{
    failureForTests() = m_previous;
}
