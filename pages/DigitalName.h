#pragma once

#include "CharsetPrescan.h"
#include "LogSink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The page's digital name: the first "<!--- ... --->" comment behind the last
// "<!---end--->" marker (or in the whole page when it has none), trimmed and
// without line breaks; empty when there is none. Logs one line either way,
// the name read in the page's charset and a very long one shortened (see
// NameForLog).
[[nodiscard]] QByteArray FindDigitalName(QByteArrayView Text, PageCharset charset,
                                         const LogSink& AddLog);

// A digital name's characters, read in the page's charset.
[[nodiscard]] QString decodeDigitalName(QByteArrayView name, PageCharset charset);
