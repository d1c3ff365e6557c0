#include "PageTextStream.h"

#include "LineBreaks.h"
#include "PlatformError.h"

#include <algorithm>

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
        m_bytesRead += m_unread;
        if (m_digest != nullptr)
            m_digest->add(QByteArrayView(buffer(), m_unread));
    }
    const char* const bytes = buffer() + m_next;
    const qsizetype available = std::min(m_unread, m_pieceSize);
    const qsizetype count = normalise(bytes, available, text);
    const bool cutShort = count < available; // by a 0 byte
    m_next += count;
    m_unread -= count;
    if (count == 0 || cutShort) {
        m_ended = true;
        m_cutShort = cutShort;
        m_file.close();
    }
    return count > 0 || !m_ended;
}

qsizetype PageTextStream::normalise(const char* bytes, qsizetype count, QByteArray& text)
{
    // Written in place into room for the worst case, every byte a lone line
    // break.
    const qsizetype written = text.size();
    text.resize(written + 2 * count);
    const char* from = bytes;
    // The LF of a CR LF split between two pieces was written with its CR.
    if (m_afterCarriageReturn && count > 0 && *from == '\n')
        ++from;
    const CrLfWritten done = writeWithCrLf(from, bytes + count, text.data() + written);
    m_afterCarriageReturn = done.readTo > from && done.readTo[-1] == '\r';
    text.resize(done.writtenTo - text.constData());
    return done.readTo - bytes;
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
    PageTextAndDigest read{readWholeText(stream, capacity), std::nullopt, std::nullopt};
    if (stream.endedAtTheFilesEnd()) {
        read.digest = digest.result();
        read.length = stream.bytesRead();
    }
    return read;
}
