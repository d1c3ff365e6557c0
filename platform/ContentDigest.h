#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>

// What a stream of bytes comes to, told apart from any other stream: 128
// bits over fixed chunks, so that the same bytes give the same digest
// however they are fed. Qt's seeded hash chains the chunks in independent
// lanes; the cryptographic hashes would cost more than the copy they check
// (under 0.5 GB/s, where a page comes from the cache at 8 GB/s). The seed is
// the process's own, so a digest means nothing outside the process that
// took it.
class ContentDigest {
public:
    ContentDigest();

    void add(QByteArrayView bytes);
    [[nodiscard]] QByteArray result() const;

private:
    static constexpr qsizetype chunkSize = 16 * 1024;
    using Lanes = std::array<size_t, 16 / sizeof(size_t)>;

    static void addChunk(Lanes& lanes, QByteArrayView chunk);

    Lanes m_lanes{};
    QByteArray m_pending; // the start of a chunk not yet whole
    quint64 m_length = 0;
};
