#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <vector>

// A wildcard mask made ready once for many names: "*" stands for any run of
// characters, "?" for one character or none, and case does not count.
class WildcardMask {
public:
    explicit WildcardMask(QStringView mask);

    [[nodiscard]] bool matches(QStringView name) const;
    // Whether a name whose file system bytes these are may match at all,
    // told from its first bytes without decoding it. Any ASCII-compatible
    // encoding keeps an ASCII byte as its character.
    [[nodiscard]] bool mayMatchBytes(QByteArrayView name) const;

private:
    std::vector<char32_t> m_folded;
    // The characters every match begins with, as the name's own bytes: the
    // mask's leading ASCII characters that are no letter and no wildcard,
    // since no other character folds to one of them.
    QByteArray m_start;
};
