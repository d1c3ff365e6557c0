#include "PageCharset.h"

#include "CharsetPrescan.h"
#include "platform/Cp1251.h"

QString decodePageText(QByteArrayView page)
{
    if (prescanCharset(page) == PageCharset::Windows1251)
        return decodeCp1251(page);
    constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";
    return QString::fromUtf8(page.startsWith(byteOrderMark) ? page.sliced(byteOrderMark.size())
                                                            : page);
}
