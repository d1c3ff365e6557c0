#include "PageTextStream.h"

#include "PlatformError.h"

#include <algorithm>
#include <cstring>

PageTextStream::PageTextStream(const QString& path, qsizetype pieceSize)
    : m_file(path), m_pieceSize(pieceSize),
      m_largeBuffer(pieceSize > defaultPieceSize
                        ? std::make_unique_for_overwrite<char[]>(static_cast<size_t>(pieceSize))
                        : nullptr)
{
    Q_ASSERT(pieceSize >= 1);
}

bool PageTextStream::readPiece(QByteArray& text)
{
    if (m_ended)
        return false;
    char* const buffer = this->buffer();
    qsizetype count = m_file.read(buffer, m_pieceSize);
    const void* zero = std::memchr(buffer, 0, static_cast<size_t>(count));
    if (zero != nullptr)
        count = static_cast<const char*>(zero) - buffer;
    if (count == 0 || zero != nullptr) {
        m_ended = true;
        m_file.close();
    }
    normalise(buffer, count, text);
    return count > 0 || !m_ended;
}

void PageTextStream::normalise(const char* bytes, qsizetype count, QByteArray& text)
{
    // Written in place into room for the worst case, every byte a lone line
    // break, and searched with memchr: pages are mostly long runs of text.
    const char* const end = bytes + count;
    const qsizetype written = text.size();
    text.resize(written + 2 * count);
    char* out = text.data() + written;
    const auto lineFeedFrom = [end](const char* from) {
        const void* found = std::memchr(from, '\n', static_cast<size_t>(end - from));
        return found != nullptr ? static_cast<const char*>(found) : end;
    };

    // The LF of a CR LF split between two pieces was written with its CR.
    if (m_afterCarriageReturn && bytes < end && *bytes == '\n')
        ++bytes;
    m_afterCarriageReturn = false;
    const char* lineFeed = lineFeedFrom(bytes);
    while (bytes < end) {
        if (lineFeed < bytes)
            lineFeed = lineFeedFrom(bytes);
        const void* carriageReturn =
            std::memchr(bytes, '\r', static_cast<size_t>(lineFeed - bytes));
        const char* const lineBreak =
            carriageReturn != nullptr ? static_cast<const char*>(carriageReturn) : lineFeed;
        out = std::copy(bytes, lineBreak, out);
        if (lineBreak == end)
            break;
        *out++ = '\r';
        *out++ = '\n';
        bytes = lineBreak + 1;
        if (*lineBreak == '\r') {
            if (bytes == end)
                m_afterCarriageReturn = true;
            else if (*bytes == '\n')
                ++bytes;
        }
    }
    text.resize(out - text.constData());
}

QByteArray readPageText(const QString& path, qsizetype capacity)
{
    PageTextStream stream(path);
    QByteArray text;
    // A piece that ends the text adds nothing, so every piece is checked here.
    while (stream.readPiece(text)) {
        if (text.size() > capacity)
            throw PlatformError::textExceedsMemoCapacity();
    }
    return text;
}
