#include "ContentDigest.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

ContentDigest::ContentDigest()
{
    const size_t seed = QHashSeed::globalSeed();
    // Each lane's seed apart from the others', so the lanes are independent.
    for (size_t lane = 0; lane < m_lanes.size(); ++lane)
        m_lanes[lane] = qHashMulti(seed, lane, seed);
}

void ContentDigest::addChunk(Lanes& lanes, QByteArrayView chunk)
{
    for (size_t& lane : lanes)
        lane = qHashBits(chunk.data(), size_t(chunk.size()), lane);
}

void ContentDigest::add(QByteArrayView bytes)
{
    m_length += quint64(bytes.size());
    if (!m_pending.isEmpty()) {
        const qsizetype taken = std::min(bytes.size(), chunkSize - m_pending.size());
        m_pending.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        if (m_pending.size() < chunkSize)
            return;
        addChunk(m_lanes, m_pending);
        m_pending.resize(0); // keeps its room for the next chunk
    }
    while (bytes.size() >= chunkSize) {
        addChunk(m_lanes, bytes.first(chunkSize));
        bytes = bytes.sliced(chunkSize);
    }
    if (!bytes.isEmpty()) {
        m_pending.reserve(chunkSize);
        m_pending.append(bytes);
    }
}

QByteArray ContentDigest::result() const
{
    Lanes lanes = m_lanes;
    // The last chunk, short or empty, and the length close the stream, so a
    // stream and its extension never meet.
    addChunk(lanes, m_pending);
    for (size_t& lane : lanes)
        lane = qHashMulti(lane, m_length);
    QByteArray digest(qsizetype(sizeof lanes), Qt::Uninitialized);
    std::memcpy(digest.data(), lanes.data(), sizeof lanes);
    return digest;
}
