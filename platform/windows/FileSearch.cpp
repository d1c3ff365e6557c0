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

// The mask is matched against the long name only, with the rule the system
// applies to "?" before a dot or at the end (it also stands for no
// character); Wine's search takes such a "?" for exactly one character and so
// misses "a.htm" for "*.htm?", so the folder is listed whole and the mask
// applied here. The system's search would also match a name's 8.3 alias,
// which lets in not only "f.htmls" but the program's own working files
// (".moving-a.htm-Zq81Lp", ".index.html-draft-1f0c93ab"), whose aliases end
// in ".HTM": they would then be analysed and moved as pages.
bool isListed(const WIN32_FIND_DATAW& entry)
{
    const QStringView name(entry.cFileName);
    if (name == u"." || name == u"..")
        return false;
    return isListedAttributeWord(entry.dwFileAttributes);
}

} // namespace

std::optional<std::vector<QStringList>> findFilesByMasks(const QString& folder,
                                                         const QStringList& masks)
{
    std::vector<QStringList> found(std::size_t(masks.size()));
    SearchEntries entries(composePath(folder, QStringLiteral("*")));
    // No folder, or one that cannot be opened.
    if (!entries.isOpen())
        return found;
    std::vector<WildcardMask> wildcards;
    wildcards.reserve(found.size());
    for (const QString& mask : masks)
        wildcards.emplace_back(mask);
    for (;;) {
        DWORD error = 0;
        const WIN32_FIND_DATAW* const entry = entries.next(error);
        if (entry == nullptr)
            return error == ERROR_NO_MORE_FILES ? std::optional(std::move(found)) : std::nullopt;
        if (!isListed(*entry))
            continue;
        const QStringView name(entry->cFileName);
        for (std::size_t mask = 0; mask < wildcards.size(); ++mask)
            if (wildcards[mask].matches(name))
                found[mask].push_back(name.toString());
    }
}

FolderReadFailureForTests::FolderReadFailureForTests(int entries, int error)
    : m_previous(std::exchange(failureForTests(), Failure{entries, error}))
{}

FolderReadFailureForTests::~FolderReadFailureForTests()
{
    failureForTests() = m_previous;
}
