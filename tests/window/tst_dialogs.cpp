// The boxes as Qt shows them: captions, icons, buttons, the answers of the
// confirmation box, and the full stop of the error report.

#include "WaitingBox.h"
#include "window/ApplicationTitle.h"
#include "window/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QAbstractButton* buttonNamed(const QMessageBox& box, const QString& text)
{
    for (QAbstractButton* const button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void boxesLookAsDesigned_data();
    void boxesLookAsDesigned();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void fullStopOfTheErrorReport_data();
    void fullStopOfTheErrorReport();
};

void TestDialogs::boxesLookAsDesigned_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("message box") << QStringLiteral("message") << applicationTitle()
                                 << int(QMessageBox::NoIcon) << QStringList{QStringLiteral("OK")};
    QTest::newRow("confirmation box")
        << QStringLiteral("confirm") << QStringLiteral("Confirm") << int(QMessageBox::Question)
        << QStringList{QStringLiteral("&No"), QStringLiteral("&Yes")};
    QTest::newRow("error report") << QStringLiteral("error") << applicationTitle()
                                  << int(QMessageBox::Critical)
                                  << QStringList{QStringLiteral("OK")};
}

void TestDialogs::boxesLookAsDesigned()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);

    QtDialogs dialogs;
    // Markup in a text shows as it is: a path or a page title may hold some.
    const QString text = QStringLiteral("<b>Cannot open file</b> /a/<i>b</i>.htm");
    bool seen = false;
    whenTheBoxWaits([&](QMessageBox& box) {
        seen = true;
        QCOMPARE(box.windowTitle(), caption);
        QCOMPARE(int(box.icon()), icon);
        QCOMPARE(box.text(), text);
        QCOMPARE(box.textFormat(), Qt::PlainText);
        QCOMPARE(buttonTexts(box), buttons);
        QVERIFY(box.isModal());
    });
    if (kind == QStringLiteral("message"))
        dialogs.message(nullptr, text);
    else if (kind == QStringLiteral("confirm"))
        dialogs.confirm(nullptr, text);
    else
        dialogs.errorReport(nullptr, text);
    QVERIFY(seen);
}

void TestDialogs::confirmationAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("goesOn");

    QTest::newRow("yes") << QStringLiteral("&Yes") << true;
    QTest::newRow("no") << QStringLiteral("&No") << false;
    QTest::newRow("escape") << QStringLiteral("escape") << false;
    QTest::newRow("closing the box") << QStringLiteral("close") << false;
}

void TestDialogs::confirmationAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, goesOn);

    QtDialogs dialogs;
    whenTheBoxWaits([&](QMessageBox& box) {
        if (answer == QStringLiteral("escape")) {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else if (answer == QStringLiteral("close")) {
            QVERIFY(box.close());
        } else {
            QAbstractButton* const button = buttonNamed(box, answer);
            QVERIFY(button != nullptr);
            button->click();
        }
        QVERIFY(!box.isVisible());
    });
    QCOMPARE(dialogs.confirm(nullptr, QStringLiteral("Продолжать все равно?")), goesOn);
}

void TestDialogs::fullStopOfTheErrorReport_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString path = QStringLiteral("Cannot open file /pages/12345.htm");
    QTest::newRow("a letter gets one") << path << path + QLatin1Char('.');
    QTest::newRow("a full stop gets none") << path + QLatin1Char('.') << path + QLatin1Char('.');
    QTest::newRow("a blank gets none") << path + QLatin1Char(' ') << path + QLatin1Char(' ');
    QTest::newRow("a hyphen, of lower code, gets none")
        << QStringLiteral("name-") << QStringLiteral("name-");
    QTest::newRow("a slash, of higher code, gets one")
        << QStringLiteral("Cannot open file /pages/")
        << QStringLiteral("Cannot open file /pages/.");
    QTest::newRow("a Cyrillic letter gets one")
        << QStringLiteral("Не открыть файл") << QStringLiteral("Не открыть файл.");
    QTest::newRow("an empty text stays empty") << QString() << QString();
}

void TestDialogs::fullStopOfTheErrorReport()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(text), shown);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
