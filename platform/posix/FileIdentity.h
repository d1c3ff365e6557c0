#pragma once

#include <sys/stat.h>

// Which file a name or a descriptor reaches: its device and inode. An inode
// number passes to another file once its file is deleted and closed
// everywhere, so compare only with a file whose descriptor is held open
// meanwhile. Whether its bytes are still the same is a question for its
// bytes: sizes and times stay the same through a rewrite within a tick of a
// coarse clock, and any writer can set the times back.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static FileIdentity of(const struct stat& status);

    bool isSameFile(const FileIdentity& other) const;
};
