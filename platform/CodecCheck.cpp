#include "CodecCheck.h"

#include <QStringDecoder>
#include <QStringEncoder>

bool cp1251ConvertersAvailable()
{
    constexpr const char* codePage = "windows-1251";
    return QStringDecoder(codePage).isValid() && QStringEncoder(codePage).isValid();
}
