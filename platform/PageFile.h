#pragma once

#include <QString>

#include <cstdint>

// A page file open for reading: a regular file reached without following a
// symbolic link, since the file list never holds one and a page replaced by
// one since is not the page listed. Opening raises "Cannot open file" for a
// missing file, a folder, a link, anything else that is not a regular file,
// or a file that cannot be read; so does a read that fails.
class PageFile {
public:
    explicit PageFile(const QString& path);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile();

    // Up to count bytes into buffer; 0 at the end of the file.
    [[nodiscard]] qsizetype read(char* buffer, qsizetype count);
    void close();

private:
    QString m_path;
    std::intptr_t m_handle; // the system's own handle of the open file
};
