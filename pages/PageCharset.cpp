#include "PageCharset.h"

#include "CharsetPrescan.h"
#include "platform/Cp1251.h"

QString decodePageText(QByteArrayView page)
{
    if (prescanCharset(page) == PageCharset::Windows1251)
        return decodeCp1251(page);
    return QString::fromUtf8(
        page.startsWith(utf8ByteOrderMark) ? page.sliced(utf8ByteOrderMark.size()) : page);
}
