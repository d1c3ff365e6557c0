#include "PageTextStream.h"

#include "FileNames.h"
#include "PlatformError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qsizetype pieceSize = 64 * 1024;

UniqueFd openRegularFile(const QString& path)
{
    // Non-blocking, so that a fifo cannot hang the opening; it is refused below.
    UniqueFd file(::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw PlatformError::cannotOpenFile(path);
    return file;
}

} // namespace

PageTextStream::PageTextStream(const QString& path) : m_path(path), m_file(openRegularFile(path)) {}

bool PageTextStream::readPiece(QByteArray& text)
{
    if (m_ended)
        return false;
    char buffer[pieceSize];
    ssize_t count = 0;
    do {
        count = ::read(m_file.get(), buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        throw PlatformError::cannotOpenFile(m_path);
    const void* zero = std::memchr(buffer, 0, static_cast<size_t>(count));
    if (zero != nullptr)
        count = static_cast<const char*>(zero) - buffer;
    if (count == 0 || zero != nullptr) {
        m_ended = true;
        m_file.reset();
    }
    normalise(buffer, count, text);
    return count > 0 || !m_ended;
}

void PageTextStream::normalise(const char* bytes, qsizetype count, QByteArray& text)
{
    const char* const end = bytes + count;
    while (bytes < end) {
        const char* const lineBreak =
            std::find_if(bytes, end, [](char byte) { return byte == '\r' || byte == '\n'; });
        if (lineBreak != bytes) {
            text.append(bytes, lineBreak - bytes);
            m_afterCarriageReturn = false;
        }
        if (lineBreak == end)
            break;
        // The LF of a CR LF was written with its CR; a piece may end between the two.
        if (*lineBreak == '\n' && m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
        } else {
            text.append("\r\n", 2);
            m_afterCarriageReturn = *lineBreak == '\r';
        }
        bytes = lineBreak + 1;
    }
}

QByteArray readPageText(const QString& path, qsizetype capacity)
{
    PageTextStream stream(path);
    QByteArray text;
    while (stream.readPiece(text)) {
        if (text.size() > capacity)
            throw PlatformError::textExceedsMemoCapacity();
    }
    if (text.size() > capacity)
        throw PlatformError::textExceedsMemoCapacity();
    return text;
}
