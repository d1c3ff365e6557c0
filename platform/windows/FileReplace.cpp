#include "FileReplace.h"

#include "FileNames.h"
#include "HiddenName.h"
#include "ReplaceCalls.h"
#include "WindowsPrimitives.h"

namespace {

// The two ways the system says that a new file's name is taken.
bool isTaken(const std::error_code& error)
{
    return error == windowsError(ERROR_FILE_EXISTS) || error == windowsError(ERROR_ALREADY_EXISTS);
}

// Win32 has no exchange of two names, so the replace sets what stands at
// the name aside and judges it there; every rename replaces nothing.
class WindowsReplaceCalls final : public ReplaceCalls {
public:
    WindowsReplaceCalls(const QString& folder, const QString& name) : m_folder(folder), m_name(name)
    {}

    std::error_code writeDraft(QByteArrayView bytes) override
    {
        UniqueHandle file;
        std::error_code made;
        for (int attempt = 0; attempt < hiddenNameTries && !file.isOpen(); ++attempt) {
            m_draftPath = composePath(m_folder, hiddenNameFor(m_name));
            // Nobody else opens it while it is written.
            made = win::createNew(m_draftPath, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, file);
            if (!isTaken(made))
                break;
        }
        if (!file.isOpen())
            return made;
        std::error_code written = win::writeEverything(file.get(), bytes);
        if (!written)
            written = win::flush(file.get());
        if (!written)
            written = win::identityOf(file.get(), m_identity);
        if (!written && !file.close())
            written = lastWindowsError();
        if (written) {
            file.reset();
            (void)win::deleteName(m_draftPath);
        }
        return written;
    }

    const QString& draftPath() const override { return m_draftPath; }

    bool isDraftAt(const QString& path, QByteArrayView bytes) override
    {
        UniqueHandle file;
        FileIdentity identity;
        if (win::openHeld(path, GENERIC_READ, win::shareAll, win::theFileEntry, file) ||
            win::identityOf(file.get(), identity) || !identity.isSameFile(m_identity))
            return false;
        QByteArray read(bytes.size() + 1, Qt::Uninitialized);
        qsizetype got = 0;
        qsizetype count = 0;
        while (got < read.size() &&
               !win::read(file.get(), std::span(read.data() + got, read.size() - got), count) &&
               count > 0)
            got += count;
        return QByteArrayView(read.constData(), got) == bytes;
    }

    // Never needed: only a swap leaves two files to tell apart.
    std::unique_ptr<HeldFile> hold(const QString&) override { return nullptr; }

    std::error_code renameNoReplace(const QString& from, const QString& to) override
    {
        // A rename moves the entry, so a link goes as a link.
        return win::renameNoReplace(from, to, win::WriteThrough::Yes);
    }

    std::error_code exchange(const QString&, const QString&) override
    {
        return std::make_error_code(std::errc::function_not_supported);
    }

    std::error_code setAside(const QString& from, const QString& to) override
    {
        return renameNoReplace(from, to);
    }

    std::error_code remove(const QString& path) override
    {
        DWORD attributes = 0;
        // A link to a folder is removed as a folder, which removes the link alone.
        const bool folderLink = !win::attributesAt(path, attributes) &&
                                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        return folderLink ? win::removeFolder(path) : win::deleteName(path);
    }

    // Every rename was written through.
    void syncFolder(const QString&) override {}

    // By the share mode: held without write sharing, the file cannot be
    // opened for writing while it is watched, nor held so already.
    std::error_code watchForWriters(const QString& path) override
    {
        stopWatching();
        const std::error_code error = win::openHeld(
            path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, win::theEntry, m_watched);
        return error == windowsError(ERROR_SHARING_VIOLATION)
                   ? std::error_code(ReplaceError::OpenForWriting)
                   : error;
    }

    // None can come while the file is held so.
    bool writerCame() override { return false; }

    void stopWatching() override { m_watched.reset(); }

private:
    const QString& m_folder;
    const QString& m_name;
    QString m_draftPath;
    FileIdentity m_identity;
    UniqueHandle m_watched; // held without write sharing while it is watched
};

} // namespace

std::unique_ptr<ReplaceCalls> systemReplaceCalls(const QString& folder, const QString& name)
{
    return std::make_unique<WindowsReplaceCalls>(folder, name);
}
