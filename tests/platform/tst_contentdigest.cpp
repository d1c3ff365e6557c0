#include "platform/ContentDigest.h"

#include <QList>
#include <QTest>

namespace {

QByteArray digestOf(QByteArrayView bytes, const QList<qsizetype>& cuts = {})
{
    ContentDigest digest;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        digest.add(bytes.sliced(from, cut - from));
        from = cut;
    }
    digest.add(bytes.sliced(from));
    return digest.result();
}

// Bytes that differ at every place, so a moved or swapped piece shows.
QByteArray counting(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size; ++at)
        bytes[at] = char((at * 131 + at / 251) & 0xFF);
    return bytes;
}

} // namespace

class TestContentDigest : public QObject {
    Q_OBJECT

private slots:
    void theSameBytesGiveTheSameDigestHoweverCut_data();
    void theSameBytesGiveTheSameDigestHoweverCut();
    void anyChangeOfTheBytesShows_data();
    void anyChangeOfTheBytesShows();
};

void TestContentDigest::theSameBytesGiveTheSameDigestHoweverCut_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QList<qsizetype>>("cuts");
    constexpr qsizetype chunk = 16 * 1024;
    QTest::newRow("empty, fed nothing") << qsizetype(0) << QList<qsizetype>{};
    QTest::newRow("empty, fed empty pieces") << qsizetype(0) << QList<qsizetype>{0, 0};
    QTest::newRow("short, byte by byte") << qsizetype(5) << QList<qsizetype>{1, 2, 3, 4};
    QTest::newRow("a chunk and a byte") << chunk + 1 << QList<qsizetype>{chunk};
    QTest::newRow("across the chunks' edges")
        << 3 * chunk + 7 << QList<qsizetype>{1, chunk - 1, chunk + 1, 2 * chunk + 3};
    QTest::newRow("a page in odd blocks") << qsizetype(51436) << QList<qsizetype>{4095, 40000};
    QTest::newRow("whole chunks at a time")
        << 4 * chunk << QList<qsizetype>{chunk, 2 * chunk, 3 * chunk};
}

void TestContentDigest::theSameBytesGiveTheSameDigestHoweverCut()
{
    QFETCH(qsizetype, size);
    QFETCH(QList<qsizetype>, cuts);
    const QByteArray bytes = counting(size);
    QCOMPARE(digestOf(bytes, cuts), digestOf(bytes));
    QCOMPARE(digestOf(bytes).size(), 8);
}

void TestContentDigest::anyChangeOfTheBytesShows_data()
{
    QTest::addColumn<QByteArray>("one");
    QTest::addColumn<QByteArray>("other");
    constexpr qsizetype chunk = 16 * 1024;
    const QByteArray page = counting(3 * chunk + 100);
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = page;
        bytes[at] = char(bytes[at] ^ 1);
        return bytes;
    };
    QTest::newRow("nothing and a zero byte") << QByteArray() << QByteArray(1, '\0');
    QTest::newRow("one zero byte more") << page << page + '\0';
    QTest::newRow("the last byte gone") << page << page.chopped(1);
    QTest::newRow("a chunk's worth of zeros more")
        << page.first(chunk) << page.first(chunk) + QByteArray(chunk, '\0');
    QTest::newRow("zeros and more zeros") << QByteArray(chunk, '\0') << QByteArray(chunk + 1, '\0');
    QTest::newRow("first bit") << page << flipped(0);
    QTest::newRow("last bit of a chunk") << page << flipped(chunk - 1);
    QTest::newRow("first bit of the next") << page << flipped(chunk);
    QTest::newRow("in the short tail") << page << flipped(page.size() - 1);
    QTest::newRow("two chunks swapped")
        << page << page.sliced(chunk, chunk) + page.first(chunk) + page.sliced(2 * chunk);
}

void TestContentDigest::anyChangeOfTheBytesShows()
{
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    QVERIFY(digestOf(one) != digestOf(other));
}

QTEST_GUILESS_MAIN(TestContentDigest)
#include "tst_contentdigest.moc"
