#pragma once

#include "ContentDigest.h"
#include "PageFile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// Reads a page file as page text, piece by piece: the bytes up to the first
// 0 byte, with every line break (CR LF, a lone CR, a lone LF) as CR LF.
// Opening raises "Cannot open file" for a missing file, a folder, a symbolic
// link, anything else that is not a regular file, or a file that cannot be read.
class PageTextStream {
public:
    static constexpr qsizetype defaultPieceSize = 64 * 1024;

    // Each piece is pieceSize bytes of the file (at least 1), cut from reads
    // of readSize bytes (at least pieceSize; 0 for pieceSize). A reader that
    // stops early does best with small pieces; one that reads everything,
    // with large ones. Small pieces from larger reads keep the system calls
    // few for a reader that stops early but cannot tell where.
    explicit PageTextStream(const QString& path, qsizetype pieceSize = defaultPieceSize,
                            qsizetype readSize = 0);
    // The page of that name in a folder held for the operation.
    PageTextStream(const PageFolder& folder, const QString& name,
                   qsizetype pieceSize = defaultPieceSize, qsizetype readSize = 0);

    // Appends the next piece of page text to text; false once the text has ended.
    [[nodiscard]] bool readPiece(QByteArray& text);

    // From here on every byte read from the file goes into digest too.
    void digestInto(ContentDigest& digest) { m_digest = &digest; }
    // Whether the text has ended at the file's end, so that it was made of
    // every byte of the file: no 0 byte ended it early.
    [[nodiscard]] bool endedAtTheFilesEnd() const { return m_ended && !m_cutShort; }
    // How many bytes were read from the file so far.
    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead; }

private:
    char* buffer() { return m_largeBuffer ? m_largeBuffer.get() : m_inlineBuffer.data(); }
    // Appends the page text of the bytes up to the first 0 byte, and tells
    // how many were read: all of them unless a 0 byte came.
    qsizetype normalise(const char* bytes, qsizetype count, QByteArray& text);

    PageFile m_file;
    qsizetype m_pieceSize;
    qsizetype m_readSize;
    // Reads up to the default size are made into the object itself: a heap
    // block for every page makes the heap grow and shrink for every page of a
    // batch. Larger ones get a block of their size.
    std::array<char, defaultPieceSize> m_inlineBuffer;
    std::unique_ptr<char[]> m_largeBuffer;
    qsizetype m_next = 0;   // where the bytes read and not yet handed out begin
    qsizetype m_unread = 0; // how many there are
    bool m_afterCarriageReturn = false;
    bool m_ended = false;
    bool m_cutShort = false; // by a 0 byte
    qint64 m_bytesRead = 0;
    ContentDigest* m_digest = nullptr;
};

// The whole page text of a file. A text longer than capacity bytes raises
// "Text exceeds memo capacity", without reading far beyond the capacity.
[[nodiscard]] QByteArray readPageText(const QString& path, qsizetype capacity);

// The whole page text, as readPageText, and the digest and the number of the
// file's bytes as they were read, where the text was made of all of them.
struct PageTextAndDigest {
    QByteArray text;
    std::optional<QByteArray> digest;
    std::optional<qint64> length;
};
[[nodiscard]] PageTextAndDigest readPageTextAndDigest(const QString& path, qsizetype capacity);
