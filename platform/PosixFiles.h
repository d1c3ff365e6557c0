#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Small pieces of POSIX file handling that the file operations share.

// Writes all of bytes, going on after short writes and interruptions.
bool writeAll(int fd, QByteArrayView bytes);

// Makes a folder's entries durable; a folder that cannot be opened is passed over.
void syncFolder(const QByteArray& folder);
