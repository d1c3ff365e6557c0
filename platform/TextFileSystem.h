#pragma once

#include <QByteArrayView>

// How the system's own text files are written: their line end, and whether
// a UTF-8 one begins with a byte order mark, without which Windows' older
// editors take it for the ANSI code page.
struct TextFileConvention {
    QByteArrayView lineEnd;
    bool byteOrderMark = false;
};
[[nodiscard]] TextFileConvention systemTextFileConvention();
