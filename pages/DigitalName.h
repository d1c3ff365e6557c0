#pragma once

#include "LogSink.h"

#include <QByteArray>
#include <QByteArrayView>

// The page's digital name: the first "<!--- ... --->" comment behind the last
// "<!---end--->" marker (or in the whole page when it has none), trimmed and
// without line breaks; empty when there is none. Logs one line either way.
QByteArray FindDigitalName(QByteArrayView Text, const LogSink& AddLog);
