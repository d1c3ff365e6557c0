#include "DigitalName.h"

#include "TextCutting.h"
#include "platform/Cp1251.h"

namespace {

constexpr QByteArrayView endMarker = "<!---end--->";
constexpr QByteArrayView commentOpening = "<!---";
constexpr QByteArrayView commentClosing = "--->";
const char* const notFound = "не найдено";

} // namespace

QByteArray FindDigitalName(QByteArrayView Text, const LogSink& AddLog)
{
    // The marker cannot overlap itself, so its last occurrence is where cutting
    // at every marker from the left would end; searching from the right keeps
    // this one pass over the page.
    const qsizetype lastMarker = Text.lastIndexOf(endMarker);
    const qsizetype restStart = lastMarker < 0 ? 0 : lastMarker + endMarker.size();
    QByteArray rest = Text.sliced(restStart).toByteArray();

    const QByteArray sentinel = encodeCp1251WithReferences(QString::fromUtf8(notFound));
    QByteArray name;
    ExtractBetween(name, rest, commentOpening, commentClosing, sentinel);
    if (name == sentinel) {
        AddLog(QStringLiteral("Не найдено цифровое имя"));
        return {};
    }
    AddLog(QStringLiteral("Номер страницы ") + decodeCp1251(name));
    return name;
}
