#include "FileSearch.h"

#include "AttributeRule.h"
#include "FileNames.h"
#include "Wildcard.h"
#include "WindowsFiles.h"

#include <utility>

namespace {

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
        const HANDLE search =
            ::FindFirstFileExW(widePath(pattern).c_str(), FindExInfoStandard, &m_entry,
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

// The system's own mask rule, as FindFirstFileW applies it: a name matches
// when its long name or its 8.3 alias (where the volume keeps one) does, and
// a "?" before a dot or at the end also stands for no character. Wine's
// search takes such a "?" for exactly one character and so misses "a.htm" for
// "*.htm?"; the folder is therefore listed whole and the mask applied here.
bool isFound(const WIN32_FIND_DATAW& entry, const WildcardMask& mask)
{
    const QStringView name(entry.cFileName);
    if (name == u"." || name == u"..")
        return false;
    if (!isListedAttributeWord(entry.dwFileAttributes))
        return false;
    const QStringView alias(entry.cAlternateFileName);
    return mask.matches(name) || (!alias.isEmpty() && mask.matches(alias));
}

} // namespace

std::optional<QStringList> findFiles(const QString& folder, QStringView mask)
{
    QStringList names;
    SearchEntries entries(composePath(folder, QStringLiteral("*")));
    // No folder, or one that cannot be opened.
    if (!entries.isOpen())
        return names;
    const WildcardMask wildcard(mask);
    for (;;) {
        DWORD error = 0;
        const WIN32_FIND_DATAW* const entry = entries.next(error);
        if (entry == nullptr)
            return error == ERROR_NO_MORE_FILES ? std::optional(std::move(names)) : std::nullopt;
        if (isFound(*entry, wildcard))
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
