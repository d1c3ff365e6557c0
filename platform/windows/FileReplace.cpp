#include "FileReplace.h"

#include "DraftName.h"
#include "FileNames.h"
#include "WindowsFiles.h"

namespace {

// The new file while it is written, under a draft name, removed unless it was
// put in place.
class Draft {
public:
    Draft(const QString& folder, const QString& name)
    {
        for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
            const QString draftName = draftNameFor(name);
            m_path = widePath(composePath(folder, draftName));
            // Nobody else opens it while it is written.
            m_file.reset(::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            if (m_file.isOpen())
                break;
            const DWORD error = ::GetLastError();
            m_made = windowsError(error);
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
        if (!m_file.isOpen())
            m_path.clear();
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;
    ~Draft()
    {
        m_file.reset();
        if (!m_path.empty())
            ::DeleteFileW(m_path.c_str());
    }

    std::error_code putInPlace(const std::wstring& target, QByteArrayView bytes)
    {
        if (!m_file.isOpen())
            return m_made;
        if (const std::error_code written = writeEverything(m_file.get(), bytes))
            return written;
        if (!::FlushFileBuffers(m_file.get()) || !m_file.close())
            return lastWindowsError();
        // Replacing is the point here. A rename replaces the entry at the
        // name, so a link there goes and what it points to stays.
        if (!::MoveFileExW(m_path.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return lastWindowsError();
        m_path.clear();
        return {};
    }

private:
    std::wstring m_path;
    UniqueHandle m_file;
    std::error_code m_made; // why no draft could be made
};

} // namespace

std::error_code replaceFile(const QString& folder, const QString& name, QByteArrayView bytes)
{
    Draft draft(folder, name);
    return draft.putInPlace(widePath(composePath(folder, name)), bytes);
}
