#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <array>

// Reads a page file as page text, piece by piece: the bytes up to the first
// 0 byte, with every line break (CR LF, a lone CR, a lone LF) as CR LF.
// Opening raises "Cannot open file" for a missing file, a folder, anything
// that is not a regular file, or a file that cannot be read.
class PageTextStream {
public:
    static constexpr qsizetype defaultPieceSize = 64 * 1024;

    // A reader that stops early does best with small pieces; one that reads
    // everything, with large ones.
    // The piece size is at most the default.
    explicit PageTextStream(const QString& path, qsizetype pieceSize = defaultPieceSize);

    // Appends the next piece of page text to text; false once the text has ended.
    bool readPiece(QByteArray& text);

private:
    void normalise(const char* bytes, qsizetype count, QByteArray& text);

    QString m_path;
    UniqueFd m_file;
    qsizetype m_pieceSize;
    // In the object rather than on the heap: a heap block per page makes the
    // heap grow and shrink for every page of a batch.
    std::array<char, defaultPieceSize> m_buffer;
    bool m_afterCarriageReturn = false;
    bool m_ended = false;
};

// The whole page text of a file. A text longer than capacity bytes raises
// "Text exceeds memo capacity", without reading far beyond the capacity.
QByteArray readPageText(const QString& path, qsizetype capacity);
