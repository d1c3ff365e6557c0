// Checks FindDigitalName, its result and its one log line, against a literal
// model: CutBefore at the end marker repeated until no marker is left, then
// ExtractBetween of the first comment behind it; a name of more than 200
// characters is logged as its first 200 and its length.
#include "FuzzBytes.h"
#include "LiteralModel.h"
#include "pages/DigitalName.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

namespace {

// Windows-1251 bytes of the two sentinels.
const std::string loopSentinel = "\xED\xE5 \xED\xE0\xF8\xEB\xE8";           // не нашли
const std::string lookupSentinel = "\xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE"; // не найдено

struct Expected {
    std::string name;
    QString logLine;
};

Expected literalFindDigitalName(const std::string& text)
{
    std::string rest = text;
    std::string piece;
    while (model::cutBefore(piece, rest, "<!---end--->", loopSentinel)) {
    }
    std::string name;
    model::extractBetween(name, rest, "<!---", "--->", lookupSentinel);
    if (name != lookupSentinel) {
        QStringDecoder decoder("windows-1251");
        const QString shown =
            decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
        // Windows-1251 decodes every byte to one character of one UTF-16 unit.
        if (shown.size() > 200)
            return {name, QStringLiteral("Номер страницы ") + shown.first(200) +
                              QStringLiteral("… (символов: %1)").arg(shown.size())};
        return {name, QStringLiteral("Номер страницы ") + shown};
    }
    return {std::string(), QStringLiteral("Не найдено цифровое имя")};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Expected expected = literalFindDigitalName(text);

    QStringList log;
    const QByteArray name =
        FindDigitalName(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                        PageCharset::Windows1251, [&log](const QString& line) { log << line; });
    require(name == QByteArray(expected.name.data(), static_cast<qsizetype>(expected.name.size())),
            "FindDigitalName result", expected.name,
            std::string(name.constData(), static_cast<size_t>(name.size())));
    const QByteArray expectedLog = expected.logLine.toUtf8();
    const QByteArray actualLog = log.join(QLatin1Char('\n')).toUtf8();
    require(log.size() == 1 && log.first() == expected.logLine, "FindDigitalName log",
            expectedLog.toStdString(), actualLog.toStdString());
    return 0;
}
