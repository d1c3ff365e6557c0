#include "PageTextStream.h"

#include "PlatformError.h"

#include <algorithm>
#include <cstring>

namespace {

std::unique_ptr<char[]> largeBuffer(qsizetype readSize)
{
    return readSize > PageTextStream::defaultPieceSize
               ? std::make_unique_for_overwrite<char[]>(static_cast<size_t>(readSize))
               : nullptr;
}

qsizetype readSizeOf(qsizetype pieceSize, qsizetype readSize)
{
    Q_ASSERT(pieceSize >= 1);
    Q_ASSERT(readSize == 0 || readSize >= pieceSize);
    return std::max(pieceSize, readSize);
}

} // namespace

PageTextStream::PageTextStream(const QString& path, qsizetype pieceSize, qsizetype readSize)
    : m_file(path), m_pieceSize(pieceSize), m_readSize(readSizeOf(pieceSize, readSize)),
      m_largeBuffer(largeBuffer(m_readSize))
{}

PageTextStream::PageTextStream(const PageFolder& folder, const QString& name, qsizetype pieceSize,
                               qsizetype readSize)
    : m_file(folder, name), m_pieceSize(pieceSize), m_readSize(readSizeOf(pieceSize, readSize)),
      m_largeBuffer(largeBuffer(m_readSize))
{}

bool PageTextStream::readPiece(QByteArray& text)
{
    if (m_ended)
        return false;
    if (m_unread == 0) {
        m_next = 0;
        m_unread = m_file.read(buffer(), m_readSize);
        if (m_digest != nullptr)
            m_digest->add(QByteArrayView(buffer(), m_unread));
    }
    const char* const bytes = buffer() + m_next;
    qsizetype count = std::min(m_unread, m_pieceSize);
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count));
    if (zero != nullptr)
        count = static_cast<const char*>(zero) - bytes;
    m_next += count;
    m_unread -= count;
    if (count == 0 || zero != nullptr) {
        m_ended = true;
        m_cutShort = zero != nullptr;
        m_file.close();
    }
    normalise(bytes, count, text);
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

namespace {

QByteArray readWholeText(PageTextStream& stream, qsizetype capacity)
{
    QByteArray text;
    // A piece that ends the text adds nothing, so every piece is checked here.
    while (stream.readPiece(text)) {
        if (text.size() > capacity)
            throw PlatformError::textExceedsMemoCapacity();
    }
    return text;
}

} // namespace

QByteArray readPageText(const QString& path, qsizetype capacity)
{
    PageTextStream stream(path);
    return readWholeText(stream, capacity);
}

PageTextAndDigest readPageTextAndDigest(const QString& path, qsizetype capacity)
{
    PageTextStream stream(path);
    ContentDigest digest;
    stream.digestInto(digest);
    PageTextAndDigest read{readWholeText(stream, capacity), std::nullopt};
    if (stream.endedAtTheFilesEnd())
        read.digest = digest.result();
    return read;
}
