#include "FileReplace.h"

#include "FileNames.h"
#include "HiddenName.h"
#include "ReplaceCalls.h"
#include "WindowsFiles.h"

namespace {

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
            file.reset(::CreateFileW(widePath(m_draftPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.isOpen())
                break;
            const DWORD error = ::GetLastError();
            made = windowsError(error);
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
        if (!file.isOpen())
            return made;
        std::error_code written = writeEverything(file.get(), bytes);
        if (!written && !::FlushFileBuffers(file.get()))
            written = lastWindowsError();
        if (!written)
            written = FileIdentity::of(file.get(), m_identity);
        if (!written && !file.close())
            written = lastWindowsError();
        if (written) {
            file.reset();
            ::DeleteFileW(widePath(m_draftPath).c_str());
        }
        return written;
    }

    const QString& draftPath() const override { return m_draftPath; }

    bool isDraftAt(const QString& path, QByteArrayView bytes) override
    {
        const UniqueHandle file(
            ::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FileIdentity identity;
        if (!file.isOpen() || FileIdentity::of(file.get(), identity) ||
            !identity.isSameFile(m_identity))
            return false;
        QByteArray read(bytes.size() + 1, Qt::Uninitialized);
        qsizetype got = 0;
        DWORD count = 0;
        while (
            got < read.size() &&
            ::ReadFile(file.get(), read.data() + got, DWORD(read.size() - got), &count, nullptr) &&
            count > 0)
            got += count;
        return QByteArrayView(read.constData(), got) == bytes;
    }

    // Never needed: only a swap leaves two files to tell apart.
    std::unique_ptr<HeldFile> hold(const QString&) override { return nullptr; }

    std::error_code renameNoReplace(const QString& from, const QString& to) override
    {
        // A rename moves the entry, so a link goes as a link.
        if (!::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
            return lastWindowsError();
        return {};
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
        const std::wstring wide = widePath(path);
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        // A link to a folder is removed as a folder, which removes the link alone.
        const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES &&
                                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!(folderLink ? ::RemoveDirectoryW(wide.c_str()) : ::DeleteFileW(wide.c_str())))
            return lastWindowsError();
        return {};
    }

    // Every rename was written through.
    void syncFolder(const QString&) override {}

    // By the share mode: held without write sharing, the file cannot be
    // opened for writing while it is watched, nor held so already.
    std::error_code watchForWriters(const QString& path) override
    {
        stopWatching();
        m_watched.reset(::CreateFileW(
            widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (m_watched.isOpen())
            return {};
        const DWORD error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION ? std::error_code(ReplaceError::OpenForWriting)
                                                : windowsError(error);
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
