#pragma once

#include <QByteArrayView>
#include <QString>

// The page's text for the screen, in the charset its top declares (see
// CharsetPrescan); a byte order mark is not part of the text.
QString decodePageText(QByteArrayView page);
