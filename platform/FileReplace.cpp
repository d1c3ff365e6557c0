#include "FileReplace.h"

#include "FileNames.h"
#include "PosixFiles.h"
#include "UniqueFd.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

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
            m_path = encodeFileName(composePath(folder, draftName));
            // Made by hand rather than by mkstemp, whose files are 0600.
            const int fd = ::open(m_path.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

    bool putInPlace(const QByteArray& target, QByteArrayView bytes)
    {
        if (!m_file.isOpen() || writeEverything(m_file.get(), bytes) ||
            ::fsync(m_file.get()) != 0 || !m_file.close())
            return false;
        // Replacing is the point here, so a plain rename.
        if (::rename(m_path.constData(), target.constData()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    QByteArray m_path;
    UniqueFd m_file;
};

} // namespace

bool replaceFile(const QString& folder, const QString& name, QByteArrayView bytes)
{
    Draft draft(folder, name);
    if (!draft.putInPlace(encodeFileName(composePath(folder, name)), bytes))
        return false;
    // By now the file is in place, whatever the sync says.
    static_cast<void>(syncFolderEntries(encodeFileName(folder)));
    return true;
}
