#pragma once

#include <QByteArrayView>

// The UTF-8 sequence at the start of bytes, as file names are read: its
// length, with the character it spells in code, or 0 where the bytes spell no
// character (a stray byte, a cut or overlong sequence, a code beyond
// U+10FFFF). A surrogate's three bytes are taken; whether a name may hold one
// is each system's own rule.
qsizetype utf8SequenceAt(QByteArrayView bytes, char32_t& code);
