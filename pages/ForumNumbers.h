#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The forum numbers whose markers, "/cgi-bin/forum/forum" + digits + ".cgi",
// a page text carries: each once, shorter ones first and then by their
// digits, which is numeric order for numbers without leading zeros. A
// marker without digits, with anything but digits before ".cgi" or without
// ".cgi" names no forum; "014" and "14" are the different markers they are.
[[nodiscard]] std::vector<QByteArray> ForumNumbersIn(QByteArrayView pageText);
