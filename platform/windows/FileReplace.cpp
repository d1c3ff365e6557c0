#include "FileReplace.h"

#include "FileNames.h"
#include "WindowsFiles.h"

#include <QRandomGenerator>

namespace {

// The new file while it is written, removed unless it was put in place. A run
// killed meanwhile leaves it behind under a name that says what it is, such as
// ".index.html-draft-1f0c93ab"; no such name ends like a page file, so a scan
// never lists one.
class Draft {
public:
    Draft(const QString& folder, const QString& name)
    {
        for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
            const QString draftName =
                QLatin1Char('.') + name + QStringLiteral("-draft-") +
                QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                         QLatin1Char('0'));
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
