// Checks the page-text reading of a file, whole and piece by piece, and the
// capacity limit, against a literal model: the bytes up to the first 0 byte,
// every CR LF, lone CR and lone LF written as CR LF.
#include "FuzzBytes.h"
#include "platform/PageTextStream.h"
#include "platform/PlatformError.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string literalPageText(const std::string& bytes)
{
    std::string text;
    for (size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte == '\0')
            break;
        if (byte == '\r') {
            text += "\r\n";
            if (at + 1 < bytes.size() && bytes[at + 1] == '\n')
                ++at;
        } else if (byte == '\n') {
            text += "\r\n";
        } else {
            text += byte;
        }
    }
    return text;
}

// One file, rewritten for every input and removed when the fuzzer ends.
class FuzzedPageFile {
public:
    FuzzedPageFile()
    {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/fuzz-page-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        m_path = pattern;
    }
    FuzzedPageFile(const FuzzedPageFile&) = delete;
    FuzzedPageFile& operator=(const FuzzedPageFile&) = delete;
    ~FuzzedPageFile() { ::unlink(m_path.constData()); }

    void write(const std::string& bytes) const
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        ::close(fd);
    }
    QString path() const { return QString::fromLocal8Bit(m_path); }

private:
    QByteArray m_path;
};

std::string fromBytes(const QByteArray& text)
{
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

constexpr qsizetype bodyCapacity = 64 * 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzedPageFile file;
    FuzzBytes input(data, size);
    const uint8_t flags = input.byte();
    const auto capacityDelta = static_cast<int8_t>(input.byte());
    const uint8_t padding = input.byte();
    const uint8_t smallPiece = input.byte();
    std::string bytes = input.rest();
    // The whole text is read in pieces of the default size; padding puts the
    // fuzzed bytes across the first seam, where a CR LF may be split. It is
    // costly, so only one input in eight gets it. Other inputs are also read
    // in tiny pieces, which puts a seam everywhere.
    const bool padded = flags % 8 == 1;
    if (padded)
        bytes.insert(0, PageTextStream::defaultPieceSize - 16 + padding % 32, 'x');
    const qsizetype pieceSize = padded ? PageTextStream::defaultPieceSize : 1 + smallPiece % 32;
    file.write(bytes);

    const std::string expected = literalPageText(bytes);
    qsizetype capacity = bodyCapacity;
    if (flags & 8)
        capacity = std::max<qsizetype>(0, static_cast<qsizetype>(expected.size()) + capacityDelta);
    const bool fits = static_cast<qsizetype>(expected.size()) <= capacity;

    QString error = QStringLiteral("<none>");
    QByteArray whole;
    try {
        whole = readPageText(file.path(), capacity);
    } catch (const PlatformError& raised) {
        error = raised.message();
    }
    if (fits) {
        require(error == QStringLiteral("<none>"), "readPageText raised", expected,
                error.toStdString());
        require(whole == QByteArray::fromStdString(expected), "readPageText", expected,
                fromBytes(whole));
    } else {
        require(error == QStringLiteral("Text exceeds memo capacity"), "readPageText capacity",
                "Text exceeds memo capacity", error.toStdString());
    }

    PageTextStream stream(file.path(), pieceSize);
    QByteArray pieces;
    qsizetype calls = 0;
    while (stream.readPiece(pieces)) {
        require(++calls <= static_cast<qsizetype>(bytes.size()) / pieceSize + 2,
                "readPiece never ends", expected, fromBytes(pieces));
    }
    require(pieces == QByteArray::fromStdString(expected), "PageTextStream pieces", expected,
            fromBytes(pieces));
    const QByteArray ended = pieces;
    require(!stream.readPiece(pieces) && pieces == ended, "readPiece after the end", expected,
            fromBytes(pieces));
    return 0;
}
