#include "DigitalName.h"

#include "NameForLog.h"
#include "TextCutting.h"
#include "platform/Cp1251.h"

namespace {

constexpr QByteArrayView endMarker = "<!---end--->";
constexpr QByteArrayView commentOpening = "<!---";
constexpr QByteArrayView commentClosing = "--->";
// "не найдено" in Windows-1251, the page texts' code page.
constexpr char notFound[] = "\xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xee";

} // namespace

QByteArray FindDigitalName(QByteArrayView Text, PageCharset charset, const LogSink& AddLog)
{
    // The marker cannot overlap itself, so its last occurrence is where cutting
    // at every marker from the left would end; searching from the right keeps
    // this one pass over the page.
    const qsizetype lastMarker = Text.lastIndexOf(endMarker);
    const qsizetype restStart = lastMarker < 0 ? 0 : lastMarker + endMarker.size();
    QByteArray rest = Text.sliced(restStart).toByteArray();

    // Raw data: the sentinel is never copied, only compared against.
    const QByteArray sentinel = QByteArray::fromRawData(notFound, sizeof notFound - 1);
    QByteArray name;
    ExtractBetween(name, rest, commentOpening, commentClosing, sentinel);
    if (name == sentinel) {
        AddLog(QStringLiteral("Не найдено цифровое имя"));
        return {};
    }
    AddLog(QStringLiteral("Номер страницы ") + NameForLog(decodeDigitalName(name, charset)));
    return name;
}

QString decodeDigitalName(QByteArrayView name, PageCharset charset)
{
    return charset == PageCharset::Utf8 ? QString::fromUtf8(name) : decodeCp1251(name);
}
