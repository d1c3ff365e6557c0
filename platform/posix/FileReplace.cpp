#include "FileReplace.h"

#include "DraftName.h"
#include "FileNames.h"
#include "PosixFiles.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

// The new file while it is written, under a draft name, removed unless it was
// put in place.
class Draft {
public:
    Draft(const QString& folder, const QString& name)
    {
        for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
            const QString draftName = draftNameFor(name);
            m_path = encodeFileName(composePath(folder, draftName));
            // Made by hand rather than by mkstemp, whose files are 0600.
            const int fd = ::open(m_path.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0)
                m_made = lastSystemError();
            if (fd < 0 && errno != EEXIST)
                break;
            m_file.reset(fd);
        }
        if (!m_file.isOpen())
            m_path.clear();
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;
    ~Draft()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }

    std::error_code putInPlace(const QByteArray& target, QByteArrayView bytes)
    {
        if (!m_file.isOpen())
            return m_made;
        if (const std::error_code written = writeEverything(m_file.get(), bytes))
            return written;
        if (::fsync(m_file.get()) != 0 || !m_file.close())
            return lastSystemError();
        // Replacing is the point here, so a plain rename.
        if (::rename(m_path.constData(), target.constData()) != 0)
            return lastSystemError();
        m_path.clear();
        return {};
    }

private:
    QByteArray m_path;
    UniqueFd m_file;
    std::error_code m_made; // why no draft could be made
};

} // namespace

std::error_code replaceFile(const QString& folder, const QString& name, QByteArrayView bytes)
{
    Draft draft(folder, name);
    if (const std::error_code error =
            draft.putInPlace(encodeFileName(composePath(folder, name)), bytes))
        return error;
    // By now the file is in place, whatever the sync says.
    static_cast<void>(syncFolderEntries(encodeFileName(folder)));
    return {};
}
