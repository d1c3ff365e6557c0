#include "PageCharset.h"

#include "platform/Cp1251.h"

QString decodePageText(QByteArrayView page)
{
    return decodePageText(page, prescanCharset(page));
}

QString decodePageText(QByteArrayView page, PageCharset charset)
{
    if (charset == PageCharset::Windows1251)
        return decodeCp1251(page);
    return QString::fromUtf8(
        page.startsWith(utf8ByteOrderMark) ? page.sliced(utf8ByteOrderMark.size()) : page);
}
