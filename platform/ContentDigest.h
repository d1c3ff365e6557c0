#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>

// What a stream of bytes comes to, told apart from any other stream: 64
// bits over fixed chunks, so that the same bytes give the same digest
// however they are fed. Qt's seeded hash chains the chunks (in two 32-bit
// lanes where its hash is 32 bits wide); the cryptographic hashes would cost
// more than the copy they check (under 0.5 GB/s, where a page comes from the
// cache at 8 GB/s). The seed is the process's own, so a digest means nothing
// outside the process that took it, and no one can aim a change at it: two
// different streams meet by chance once in 2^64. More lanes of the same hash
// would only shrink that chance, not guard against a flaw of the hash, which
// every lane would share.
class ContentDigest {
public:
    ContentDigest();

    void add(QByteArrayView bytes);
    [[nodiscard]] QByteArray result() const;

private:
    static constexpr qsizetype chunkSize = 16 * 1024;
    using Lanes = std::array<size_t, sizeof(quint64) / sizeof(size_t)>;

    static void addChunk(Lanes& lanes, QByteArrayView chunk);

    Lanes m_lanes{};
    QByteArray m_pending; // the start of a chunk not yet whole
    quint64 m_length = 0;
};
