#pragma once

#include "CharsetPrescan.h"

#include <QByteArrayView>
#include <QString>

// The page's text for the screen, in the charset its top declares (see
// CharsetPrescan); a byte order mark is not part of the text.
[[nodiscard]] QString decodePageText(QByteArrayView page);

// The same for a page whose charset is known already.
[[nodiscard]] QString decodePageText(QByteArrayView page, PageCharset charset);
