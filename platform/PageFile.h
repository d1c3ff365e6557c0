#pragma once

#include <QString>

#include <cstdint>
#include <system_error>

class PageFolder;

// A page file open for reading: a regular file reached without following a
// symbolic link, since the file list never holds one and a page replaced by
// one since is not the page listed. Opening raises "Cannot open file" for a
// missing file, a folder, a link, anything else that is not a regular file,
// or a file that cannot be read; so does a read that fails.
class PageFile {
public:
    explicit PageFile(const QString& path);
    // The same without raising, for a probe that may well fail: error says
    // why the page could not be opened, and the file is then closed.
    PageFile(const QString& path, std::error_code& error);
    // The page of that name in the folder, as the path composePath gives.
    PageFile(const PageFolder& folder, const QString& name);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile();

    // Up to count bytes into buffer; 0 at the end of the file.
    [[nodiscard]] qsizetype read(char* buffer, qsizetype count);
    // The same without raising: 0, with error set, when the read fails.
    [[nodiscard]] qsizetype read(char* buffer, qsizetype count, std::error_code& error);
    void close();

private:
    QString m_path;
    std::intptr_t m_handle; // the system's own handle of the open file
};

// Whether a page failed to open only because another program has it open
// in a way its reading cannot share: on Windows a page is read without
// write sharing, so one that a program holds open for writing is refused
// by the share mode. What it holds is then unknown rather than unreadable.
// POSIX keeps no reader out.
[[nodiscard]] bool isHeldElsewhere(const std::error_code& openError);

// A folder held open for one operation, so that each of its pages is opened
// by name: the folder's path is encoded and looked up once, not for every
// page. Holding it never raises: the pages of a folder that cannot be held
// raise "Cannot open file" when they are opened.
class PageFolder {
public:
    explicit PageFolder(const QString& folder);
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;
    ~PageFolder();

    [[nodiscard]] const QString& path() const { return m_path; }

private:
    friend class PageFile;

    QString m_path;
    std::intptr_t m_handle; // the system's own handle of the folder, if it could be held
};
