#include "FileMove.h"

#include "FileIdentity.h"
#include "FileNames.h"
#include "FilesLog.h"
#include "MoveSteps.h"
#include "PosixFiles.h"
#include "UniqueFd.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

std::error_code unless(bool succeeded)
{
    return succeeded ? std::error_code() : lastSystemError();
}

bool refusesNoReplaceFlag(const std::error_code& error)
{
    return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
           error == std::errc::operation_not_supported;
}

std::error_code renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (const std::error_code injected = MoveStepFaults::before(MoveStep::NewName, {from, to}))
        return injected;
    return unless(
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0);
}

std::error_code statusOf(const QByteArray& path, FileIdentity& identity)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return lastSystemError();
    identity = FileIdentity::of(status);
    return {};
}

QByteArray hiddenPath(const QByteArray& folder, const QByteArray& name)
{
    // Room for ".moving-", "-" and the six random symbols within one name.
    constexpr qsizetype nameRoom = NAME_MAX - 15;
    static constexpr char symbols[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random(6, Qt::Uninitialized);
    for (char& symbol : random)
        symbol = symbols[QRandomGenerator::global()->bounded(int(sizeof symbols - 1))];
    return folder + "/.moving-" + name.left(nameRoom) + '-' + random;
}

// Where the no-replace rename is refused: the hidden name is first made as an
// empty file of our own, so that a plain rename can replace nothing else.
std::error_code renameOntoPlaceholder(const QByteArray& path, const QByteArray& hidden)
{
    UniqueFd placeholder(
        ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!placeholder.isOpen())
        return lastSystemError();
    placeholder.reset();
    if (::rename(path.constData(), hidden.constData()) == 0)
        return {};
    const std::error_code error = lastSystemError();
    ::unlink(hidden.constData());
    return error;
}

// Moves whatever stands at path to a new hidden name in the same folder,
// replacing nothing.
std::error_code moveAside(const QByteArray& path, const QByteArray& folder, const QByteArray& name,
                          QByteArray& hidden)
{
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        hidden = hiddenPath(folder, name);
        error = renameNoReplace(path, hidden);
        if (refusesNoReplaceFlag(error))
            error = renameOntoPlaceholder(path, hidden);
        if (error != std::errc::file_exists)
            return error;
    }
    return error;
}

// Gives a hidden file of ours its name back, replacing nothing.
std::error_code putBack(const QByteArray& hidden, const QByteArray& path)
{
    std::error_code error = renameNoReplace(hidden, path);
    if (!refusesNoReplaceFlag(error))
        return error;
    if (::link(hidden.constData(), path.constData()) != 0)
        return lastSystemError();
    ::unlink(hidden.constData());
    return {};
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QString messageOf(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

// What became of the source when the move tried to take it away.
enum class SourceFate {
    Deleted,
    Kept,     // under its own name, as it was
    Stranded, // under a hidden name, its copy being in place
};

// One move of one file, its steps and what they leave to undo.
class Move {
public:
    Move(const QString& from, const QString& to)
        : m_from(from), m_to(to), m_source(encodeFileName(from)), m_target(encodeFileName(to)),
          m_sourceFolder(folderOf(m_source)), m_targetFolder(folderOf(m_target))
    {}

    bool run()
    {
        const std::error_code renamed =
            attempt(MoveStep::Rename, [&] { return renameNoReplace(m_source, m_target); });
        if (!renamed)
            return true;
        if (renamed == std::errc::cross_device_link)
            return moveAcrossFileSystems();
        if (refusesNoReplaceFlag(renamed))
            return moveByLink();
        return failed(MoveStep::Rename, renamed);
    }

    // Why the move failed: the failed step's own reason.
    std::error_code reason() const
    {
        return m_failure ? m_failure->error : std::make_error_code(std::errc::io_error);
    }

    void reportFailure() const
    {
        if (m_failure)
            qCWarning(filesLog).noquote()
                << QStringLiteral("Moving %1 to %2 failed: cannot %3: %4")
                       .arg(m_from, m_to, QLatin1String(describe(m_failure->step)),
                            messageOf(m_failure->error));
    }

private:
    struct Failure {
        MoveStep step;
        std::error_code error;
    };

    std::error_code attempt(MoveStep step, const auto& action)
    {
        if (const std::error_code injected = MoveStepFaults::before(step))
            return injected;
        return action();
    }

    bool failed(MoveStep step, const std::error_code& error)
    {
        if (!m_failure)
            m_failure = Failure{step, error};
        return false;
    }

    bool succeed(MoveStep step, const auto& action)
    {
        const std::error_code error = attempt(step, action);
        return !error || failed(step, error);
    }

    // A step after the outcome was decided, which leaves something behind.
    void reportLeftOver(MoveStep step, const std::error_code& error, const QString& left) const
    {
        qCWarning(filesLog).noquote()
            << QStringLiteral("Moving %1 to %2: cannot %3: %4; %5")
                   .arg(m_from, m_to, QLatin1String(describe(step)), messageOf(error), left);
    }

    static QString stays(const QByteArray& path)
    {
        return decodeFileName(path) + QStringLiteral(" stays");
    }

    // Within one file system where the no-replace rename is refused: the
    // target becomes a second name of the file, then the old name goes.
    bool moveByLink()
    {
        FileIdentity linked;
        if (!succeed(MoveStep::Link, [&] {
                if (::link(m_source.constData(), m_target.constData()) != 0)
                    return lastSystemError();
                return statusOf(m_target, linked);
            }))
            return false;
        // Both names are one file, so only which file it is can differ.
        const auto isLinked = [&linked](const FileIdentity& claimed) {
            return claimed.isSameFile(linked);
        };
        const SourceFate fate = takeSourceAway(isLinked);
        if (fate == SourceFate::Kept)
            withdrawCopy(linked);
        return fate == SourceFate::Deleted;
    }

    bool moveAcrossFileSystems()
    {
        if (!openSource() ||
            !succeed(MoveStep::CheckSourceFolder,
                     [&] {
                         return unless(::faccessat(AT_FDCWD, m_sourceFolder.constData(),
                                                   W_OK | X_OK, AT_EACCESS) == 0);
                     }) ||
            !writeCopy() || !publish()) {
            discardCopy();
            return false;
        }
        if (!succeed(MoveStep::SyncTarget, [&] { return syncFolderEntries(m_targetFolder); }) ||
            !succeed(MoveStep::CheckSourceUnchanged, [&] { return checkSourceUnchanged(); })) {
            withdrawCopy(m_copyIdentity);
            return false;
        }
        const auto isCopied = [this](const FileIdentity& claimed) {
            return claimed.isSameFileWithSameContents(m_sourceIdentity);
        };
        switch (takeSourceAway(isCopied)) {
        case SourceFate::Kept:
            withdrawCopy(m_copyIdentity);
            return false;
        case SourceFate::Stranded:
            return false;
        case SourceFate::Deleted:
            break;
        }
        // The source folder is not synced: the copy is already on disk, so a
        // crash can at worst bring the claimed file back beside it, a
        // duplicate, and that sync would double the cost of the move.
        return true;
    }

    bool openSource()
    {
        return succeed(MoveStep::OpenSource, [&] {
            m_sourceFile.reset(
                ::open(m_source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat status {};
            if (!m_sourceFile.isOpen() || ::fstat(m_sourceFile.get(), &status) != 0)
                return lastSystemError();
            m_sourceStatus = status;
            m_sourceIdentity = FileIdentity::of(status);
            if (S_ISDIR(status.st_mode)) // a folder moves within one file system only
                return std::make_error_code(std::errc::cross_device_link);
            if (!S_ISREG(status.st_mode))
                return std::make_error_code(std::errc::invalid_argument);
            return std::error_code();
        });
    }

    bool writeCopy()
    {
        return createCopy() && copyContents() && keepOwner() &&
               succeed(MoveStep::KeepModeAndTimes, [&] { return keepModeAndTimes(); }) &&
               succeed(MoveStep::SyncCopy, [&] { return unless(::fsync(m_copy.get()) == 0); }) &&
               succeed(MoveStep::CheckCopy, [&] { return checkCopyLength(); }) &&
               succeed(MoveStep::CloseCopy, [&] { return unless(m_copy.close()); });
    }

    bool createCopy()
    {
        return succeed(MoveStep::CreateCopy, [&] {
            std::error_code error;
            for (int attempt = 0; attempt < 16 && !m_copy.isOpen(); ++attempt) {
                m_working = hiddenPath(m_targetFolder, nameOf(m_target));
                error = MoveStepFaults::before(MoveStep::NewName, {{}, m_working});
                if (!error)
                    m_copy.reset(::open(m_working.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        0600));
                error = error || m_copy.isOpen() ? error : lastSystemError();
                if (error && error != std::errc::file_exists)
                    break;
            }
            if (!m_copy.isOpen()) {
                m_working.clear();
                return error;
            }
            struct stat status {};
            if (::fstat(m_copy.get(), &status) != 0)
                return lastSystemError();
            m_copyIdentity = FileIdentity::of(status);
            return std::error_code();
        });
    }

    bool copyContents()
    {
        constexpr off_t largestBlock = 1 << 20;
        std::vector<char> buffer(
            static_cast<size_t>(std::clamp<off_t>(m_sourceStatus.st_size + 1, 1, largestBlock)));
        for (;;) {
            ssize_t count = 0;
            const bool written = succeed(MoveStep::WriteCopy, [&] {
                do {
                    count = ::read(m_sourceFile.get(), buffer.data(), buffer.size());
                } while (count < 0 && errno == EINTR);
                if (count < 0)
                    return lastSystemError();
                return writeEverything(m_copy.get(), QByteArrayView(buffer.data(), count));
            });
            if (!written)
                return false;
            if (count == 0)
                return true;
            m_copied += count;
        }
    }

    // As cp does: the owner where it can be kept (as root), and otherwise no
    // set-user or set-group bits, which would then act for another user.
    bool keepOwner()
    {
        m_copyMode = m_sourceStatus.st_mode & 07777;
        const std::error_code error = attempt(MoveStep::KeepOwner, [&] {
            return unless(::fchown(m_copy.get(), m_sourceStatus.st_uid, m_sourceStatus.st_gid) ==
                          0);
        });
        if (error && (m_copyMode & (S_ISUID | S_ISGID)) != 0) {
            m_copyMode &= ~mode_t(S_ISUID | S_ISGID);
            qCInfo(filesLog).noquote()
                << QStringLiteral("Moving %1 to %2: cannot %3: %4; the copy has no set-user "
                                  "and set-group bits")
                       .arg(m_from, m_to, QLatin1String(describe(MoveStep::KeepOwner)),
                            messageOf(error));
        }
        return true;
    }

    std::error_code keepModeAndTimes()
    {
        // After the owner, whose change clears the set-user bit.
        const struct timespec times[2] = {m_sourceStatus.st_atim, m_sourceStatus.st_mtim};
        return unless(::fchmod(m_copy.get(), m_copyMode) == 0 &&
                      ::futimens(m_copy.get(), times) == 0);
    }

    std::error_code checkCopyLength() const
    {
        struct stat status {};
        if (::fstat(m_copy.get(), &status) != 0)
            return lastSystemError();
        if (m_copied != m_sourceStatus.st_size || status.st_size != m_sourceStatus.st_size)
            return MoveError::CopyLengthDiffers;
        return {};
    }

    bool publish()
    {
        const std::error_code renamed =
            attempt(MoveStep::Publish, [&] { return renameNoReplace(m_working, m_target); });
        if (!renamed) {
            m_working.clear();
            return true;
        }
        if (!refusesNoReplaceFlag(renamed))
            return failed(MoveStep::Publish, renamed);
        if (!succeed(MoveStep::PublishByLink, [&] {
                return unless(::link(m_working.constData(), m_target.constData()) == 0);
            }))
            return false;
        // Only a second name of the copy in place now.
        ::unlink(m_working.constData());
        m_working.clear();
        return true;
    }

    std::error_code checkSourceUnchanged() const
    {
        struct stat status {};
        if (::fstat(m_sourceFile.get(), &status) != 0)
            return lastSystemError();
        return FileIdentity::of(status) == m_sourceIdentity ? std::error_code()
                                                            : MoveError::SourceChanged;
    }

    // Claims the source under a hidden name and deletes it if it is the file
    // the target already holds; otherwise gives it its name back.
    SourceFate takeSourceAway(const auto& isTheFileMoved)
    {
        QByteArray claim;
        if (!succeed(MoveStep::ClaimSource,
                     [&] { return moveAside(m_source, m_sourceFolder, nameOf(m_source), claim); }))
            return SourceFate::Kept;
        bool ours = false;
        if (succeed(MoveStep::CheckClaim,
                    [&] {
                        FileIdentity claimed;
                        if (const std::error_code error = statusOf(claim, claimed))
                            return error;
                        ours = isTheFileMoved(claimed);
                        return ours ? std::error_code() : MoveError::NotTheFileCopied;
                    }) &&
            succeed(MoveStep::DeleteClaim,
                    [&] { return unless(::unlink(claim.constData()) == 0); }))
            return SourceFate::Deleted;
        const std::error_code error =
            attempt(MoveStep::PutBackSource, [&] { return putBack(claim, m_source); });
        if (!error)
            return SourceFate::Kept;
        reportLeftOver(MoveStep::PutBackSource, error, stays(claim));
        // Not the file moved: another program's, which it has to find there.
        return ours ? SourceFate::Stranded : SourceFate::Kept;
    }

    // Takes the target away again if it is still the copy put there.
    void withdrawCopy(const FileIdentity& copy)
    {
        QByteArray hidden;
        const std::error_code error = attempt(MoveStep::WithdrawCopy, [&] {
            if (const std::error_code aside =
                    moveAside(m_target, m_targetFolder, nameOf(m_target), hidden))
                return aside;
            FileIdentity atTarget;
            if (const std::error_code gone = statusOf(hidden, atTarget))
                return gone;
            if (!atTarget.isSameFile(copy)) {
                const std::error_code back = putBack(hidden, m_target);
                if (!back)
                    hidden.clear();
                return back ? back : std::error_code(MoveError::NotTheFileCopied);
            }
            return unless(::unlink(hidden.constData()) == 0);
        });
        if (error)
            reportLeftOver(MoveStep::WithdrawCopy, error,
                           stays(hidden.isEmpty() ? m_target : hidden));
    }

    // A working file that was never put in place.
    void discardCopy()
    {
        m_copy.reset();
        if (!m_working.isEmpty())
            ::unlink(m_working.constData());
    }

    const QString m_from;
    const QString m_to;
    const QByteArray m_source;
    const QByteArray m_target;
    const QByteArray m_sourceFolder;
    const QByteArray m_targetFolder;
    std::optional<Failure> m_failure;

    UniqueFd m_sourceFile;
    struct stat m_sourceStatus {};
    FileIdentity m_sourceIdentity;
    QByteArray m_working; // the copy's hidden name until it is put in place
    UniqueFd m_copy;
    FileIdentity m_copyIdentity;
    off_t m_copied = 0;
    mode_t m_copyMode = 0;
};

} // namespace

std::error_code moveFile(const QString& from, const QString& to)
{
    Move move(from, to);
    if (move.run())
        return {};
    move.reportFailure();
    return move.reason();
}
