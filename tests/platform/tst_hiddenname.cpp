// The one maker of the engine's hidden names: what each reads, how a long
// name is cut to fit, and how a name that is taken is tried again.

#include "platform/FileNames.h"
#include "platform/HiddenName.h"
#include "platform/Wildcard.h"

#include <QTest>

#include <system_error>

Q_DECLARE_METATYPE(std::error_code)

class TestHiddenName : public QObject {
    Q_OBJECT

private slots:
    void readsAsTheNameItHides_data();
    void readsAsTheNameItHides();
    void triesAgainWhileTheNameIsTaken_data();
    void triesAgainWhileTheNameIsTaken();
};

void TestHiddenName::readsAsTheNameItHides_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept"); // what of the name the hidden one holds
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("a page") << QStringLiteral("a.htm") << QStringLiteral("a.htm");
    QTest::newRow("a companion folder")
        << QStringLiteral("Тема_files") << QStringLiteral("Тема_files");
    QTest::newRow("the index") << QStringLiteral("index.html") << QStringLiteral("index.html");
    QTest::newRow("long, one byte a character")
        << QString(300, QLatin1Char('a')) << QString(240, QLatin1Char('a'));
    QTest::newRow("long, two bytes a character")
        << QString(200, QChar(u'Ж')) << QString(120, QChar(u'Ж'));
    // 1 + 59 * 4 bytes fit in 240, and no half of a pair is left at the end.
    QTest::newRow("long, four bytes and two units a character")
        << QLatin1Char('a') + emoji.repeated(130) << QLatin1Char('a') + emoji.repeated(59);
    QTest::newRow("long, bytes that are not UTF-8")
        << decodeFileName(QByteArray(250, '\xff')) << decodeFileName(QByteArray(240, '\xff'));
}

void TestHiddenName::readsAsTheNameItHides()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);

    const QString hidden = hiddenNameFor(name);

    // Not by a regular expression, which takes no lone surrogate.
    const QString prefix = QStringLiteral(".moving-");
    QVERIFY2(hidden.startsWith(prefix), qPrintable(hidden));
    QCOMPARE(hidden.mid(prefix.size(), hidden.size() - prefix.size() - 7), kept);
    const QString suffix = hidden.right(7);
    QCOMPARE(suffix.front(), QLatin1Char('-'));
    for (const QChar symbol : suffix.mid(1))
        QVERIFY2((symbol >= u'a' && symbol <= u'z') || (symbol >= u'0' && symbol <= u'9'),
                 qPrintable(suffix));
    QVERIFY(encodeFileName(hidden).size() <= 255);
    QVERIFY(hidden.size() <= 255);
    QVERIFY(WildcardMask(hiddenNameMask).matches(hidden));
}

void TestHiddenName::triesAgainWhileTheNameIsTaken_data()
{
    QTest::addColumn<int>("taken");            // how many names tried first are taken
    QTest::addColumn<std::error_code>("then"); // what making the next one hands back
    QTest::addColumn<int>("tries");
    const std::error_code made;
    const std::error_code refused = std::make_error_code(std::errc::permission_denied);
    const std::error_code exists = std::make_error_code(std::errc::file_exists);
    QTest::newRow("free at once") << 0 << made << 1;
    QTest::newRow("taken a few times") << 5 << made << 6;
    QTest::newRow("free at the last try") << hiddenNameTries - 1 << made << hiddenNameTries;
    QTest::newRow("taken every time") << hiddenNameTries << exists << hiddenNameTries;
    QTest::newRow("refused at once") << 0 << refused << 1;
    QTest::newRow("refused after a taken one") << 1 << refused << 2;
}

void TestHiddenName::triesAgainWhileTheNameIsTaken()
{
    QFETCH(int, taken);
    QFETCH(std::error_code, then);
    QFETCH(int, tries);
    QStringList tried;
    QString made = QStringLiteral("not yet");

    const std::error_code error = makeUnderHiddenName(
        QStringLiteral("a.htm"),
        [&](const QString& hidden) {
            tried << hidden;
            return tried.size() <= taken ? std::make_error_code(std::errc::file_exists) : then;
        },
        made);

    QCOMPARE(error, then);
    QCOMPARE(tried.size(), tries);
    QCOMPARE(made, then ? QString() : tried.back());
    tried.removeDuplicates();
    QCOMPARE(tried.size(), tries); // a new name each time
    for (const QString& hidden : std::as_const(tried))
        QVERIFY(hidden.startsWith(QLatin1String(".moving-a.htm-")));
}

QTEST_GUILESS_MAIN(TestHiddenName)
#include "tst_hiddenname.moc"
