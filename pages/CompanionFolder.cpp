#include "CompanionFolder.h"

#include "platform/Cp1251.h"
#include "platform/FolderNames.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

char lower(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
}

// Whether the attribute before an "=" at position at is src or href.
bool isLinkAttribute(QByteArrayView text, qsizetype at)
{
    qsizetype end = at;
    // Blanks between a name and its "=" are allowed; a long run is no tag.
    for (int blanks = 0; end > 0 && isBlank(text[end - 1]) && blanks < 64; ++blanks)
        --end;
    for (const QByteArrayView name : {QByteArrayView("src"), QByteArrayView("href")}) {
        const qsizetype begin = end - name.size();
        if (begin <= 0)
            continue;
        bool matches = true;
        for (qsizetype i = 0; i < name.size() && matches; ++i)
            matches = lower(text[begin + i]) == name[i];
        const char before = text[begin - 1];
        if (matches && (isBlank(before) || before == '"' || before == '\''))
            return true;
    }
    return false;
}

// The value after an "=" at position at, and where the scan goes on.
struct Value {
    QByteArrayView bytes;
    qsizetype next = 0;
};

Value valueAfter(QByteArrayView text, qsizetype at)
{
    qsizetype begin = at + 1;
    while (begin < text.size() && isBlank(text[begin]) && begin - at < 64)
        ++begin;
    if (begin >= text.size())
        return {{}, begin};
    const char quote = text[begin];
    const bool quoted = quote == '"' || quote == '\'';
    if (quoted)
        ++begin;
    qsizetype end = begin;
    const qsizetype limit = std::min(text.size(), begin + maxLinkValue);
    while (end < limit && (quoted ? text[end] != quote : !isBlank(text[end]) && text[end] != '>'))
        ++end;
    return {text.sliced(begin, end - begin), end};
}

int hexDigit(char byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    const char small = lower(byte);
    return small >= 'a' && small <= 'f' ? small - 'a' + 10 : -1;
}

QString decodeSegment(QByteArrayView segment, PageCharset charset)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && hexDigit(segment[i + 1]) >= 0 &&
            hexDigit(segment[i + 2]) >= 0) {
            bytes.append(char(hexDigit(segment[i + 1]) * 16 + hexDigit(segment[i + 2])));
            i += 2;
        } else {
            bytes.append(segment[i]);
        }
    }
    // Browsers escape a path's bytes as UTF-8, and a saving one may write
    // the folder's name so in a page of another charset; a Windows-1251 name
    // is hardly ever valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return charset == PageCharset::Utf8 ? text : decodeCp1251(bytes);
}

// The first path segment of a relative link that leads into a folder.
std::optional<QString> folderOfLink(QByteArrayView link, PageCharset charset)
{
    link = link.trimmed();
    QByteArray path = link.toByteArray();
    path.replace('\\', '/');
    while (path.startsWith("./"))
        path.remove(0, 2);
    const qsizetype end = path.indexOf('/');
    if (end <= 0)
        return std::nullopt;
    const QByteArrayView segment = QByteArrayView(path).first(end);
    // A scheme ("http:", "file:") or a drive ("C:") leads elsewhere; a query
    // or a fragment before the first "/" is no folder.
    for (const char stop : {':', '?', '#'})
        if (segment.contains(stop))
            return std::nullopt;
    if (segment == "." || segment == "..")
        return std::nullopt;
    return decodeSegment(segment, charset);
}

} // namespace

const QStringList& companionSuffixes()
{
    // Browsers write "_files" (and some ".files"); Office joins the word to
    // the page's name by "_", "." or "-", and translates it in some editions
    // ("_bestanden" in Dutch); the rest are the endings Windows' Explorer
    // knows in its localised editions.
    static const QStringList suffixes{
        QStringLiteral("_files"),     QStringLiteral(".files"),     QStringLiteral("-files"),
        QStringLiteral("-Dateien"),   QStringLiteral("_fichiers"),  QStringLiteral("_archivos"),
        QStringLiteral("-bestanden"), QStringLiteral("_bestanden"), QStringLiteral("_arquivos"),
        QStringLiteral("_ficheiros"), QStringLiteral("_file"),      QStringLiteral("_filer"),
        QStringLiteral("-filer"),     QStringLiteral("_tiedostot"), QStringLiteral("_pliki"),
        QStringLiteral("_soubory"),   QStringLiteral("_elemei"),    QStringLiteral("_datoteke"),
        QStringLiteral("_dosyalar"),  QStringLiteral("_bylos"),     QStringLiteral("_failid"),
        QStringLiteral("_fails"),     QStringLiteral("_fajlovi"),   QStringLiteral("_fitxers"),
    };
    return suffixes;
}

bool isCompanionName(QStringView folderName)
{
    for (const QString& suffix : companionSuffixes())
        if (folderName.size() > suffix.size() &&
            sameFileName(folderName.last(suffix.size()), suffix))
            return true;
    return false;
}

QStringList linkedCompanionNames(QByteArrayView pageText, PageCharset charset)
{
    QStringList names;
    qsizetype at = 0;
    while (names.size() < maxLinkedFolders) {
        at = pageText.indexOf('=', at);
        if (at < 0)
            break;
        if (!isLinkAttribute(pageText, at)) {
            ++at;
            continue;
        }
        const Value value = valueAfter(pageText, at);
        at = std::max(value.next, at + 1);
        const std::optional<QString> folder = folderOfLink(value.bytes, charset);
        if (!folder || !isCompanionName(*folder))
            continue;
        bool known = false;
        for (const QString& name : std::as_const(names))
            known = known || sameFileName(name, *folder);
        if (!known)
            names.push_back(*folder);
    }
    return names;
}

QStringList companionFolders(QStringView pageName, QByteArrayView pageText, PageCharset charset,
                             const QStringList& foldersBeside)
{
    QStringList found;
    // Most pages are saved alone: no folder beside them, no links to read.
    if (foldersBeside.isEmpty())
        return found;
    const auto take = [&found, &foldersBeside](QStringView wanted) {
        for (const QString& folder : foldersBeside) {
            if (!sameFileName(folder, wanted) || found.contains(folder))
                continue;
            found.push_back(folder);
            return;
        }
    };
    for (const QString& linked : linkedCompanionNames(pageText, charset))
        take(linked);
    const qsizetype dot = pageName.lastIndexOf(u'.');
    const QStringView stem = dot > 0 ? pageName.first(dot) : pageName;
    for (const QString& suffix : companionSuffixes())
        take(stem.toString() + suffix);
    return found;
}
