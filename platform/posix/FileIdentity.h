#pragma once

#include <sys/stat.h>

// What tells whether a file is still the one seen before: the same file
// (device and inode) with the same size, modification time and change time.
// An inode number is reused once its file is deleted, so the size and times
// stand guard beside it; a rewrite of the same size within one tick of the
// clock still moves the change time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& status);

    bool isSameFile(const FileIdentity& other) const;
    // A rename sets the change time on most file systems, so a file checked
    // after one can be compared only by this.
    bool isSameFileWithSameContents(const FileIdentity& other) const;
    bool operator==(const FileIdentity& other) const;
};
