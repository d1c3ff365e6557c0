#pragma once

#include <QStringView>

#include <vector>

// A wildcard mask made ready once for many names: "*" stands for any run of
// characters, "?" for one character or none, and case does not count.
class WildcardMask {
public:
    explicit WildcardMask(QStringView mask);

    [[nodiscard]] bool matches(QStringView name) const;

private:
    std::vector<char32_t> m_folded;
};
