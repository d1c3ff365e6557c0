// What a screen reader hears of the window beyond its controls' names: the
// browse buttons by their folders, and the status bar's summary.

#include "WindowTestSupport.h"

#include <QAccessible>
#include <QLabel>

namespace {

// The texts of an object's accessible children, by role.
QStringList childNames(QObject* object, QAccessible::Role role)
{
    QStringList names;
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(object);
    if (face == nullptr)
        return names;
    for (int at = 0; at < face->childCount(); ++at) {
        QAccessibleInterface* const child = face->child(at);
        if (child != nullptr && child->role() == role && !child->state().invisible)
            names << child->text(QAccessible::Name);
    }
    return names;
}

QString heardName(QWidget* widget)
{
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void browseButtonsAreNamedByTheirFolders_data();
    void browseButtonsAreNamedByTheirFolders();
    void theStatusBarsSummaryIsHeard_data();
    void theStatusBarsSummaryIsHeard();
    void aLongSummaryDoesNotWidenTheWindow();
};

void TestScreenReader::browseButtonsAreNamedByTheirFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("DirectoryEdit1") << QStringLiteral("Выбрать каталог, откуда брать файлы");
    QTest::newRow("DirectoryEdit2") << QStringLiteral("Выбрать каталог, куда складывать файлы");
}

void TestScreenReader::browseButtonsAreNamedByTheirFolders()
{
    QFETCH(QString, name);
    const WindowUnderTest window(WindowUnderTest::Show::No);
    QCOMPARE(heardName(window.find<TDirectoryEdit>(QTest::currentDataTag())->browseButton()), name);
}

void TestScreenReader::theStatusBarsSummaryIsHeard_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("summary"); // "%1" stands for the index in the pages' folder
    QTest::newRow("a fill") << QStringLiteral("Button1") << QStringLiteral("Найдено файлов: 2");
    QTest::newRow("a batch") << QStringLiteral("Button2")
                             << QStringLiteral("Проанализировано: 2, переименовано: 0, "
                                               "перемещено: 0, ошибок: 0");
    QTest::newRow("an index") << QStringLiteral("Button3")
                              << QStringLiteral("Создан индекс %1, файлов: 2");
}

void TestScreenReader::theStatusBarsSummaryIsHeard()
{
    QFETCH(QString, button);
    QFETCH(QString, summary);
    const WindowUnderTest window;
    const TestFolder pages;
    pages.write(QStringLiteral("a.htm"), savedPage("101.htm"));
    pages.write(QStringLiteral("b.htm"), savedPage("102.htm"));
    window.setFolders(pages.path(), pages.path());
    auto* const bar = window.find<QStatusBar>("StatusBar1");
    QCOMPARE(childNames(bar, QAccessible::StaticText), QStringList{QString()});

    window.click("Button1");
    window.click(button.toLatin1().constData());
    const QString expected = summary.contains(QLatin1String("%1"))
                                 ? summary.arg(pages.path(QStringLiteral("index.html")))
                                 : summary;
    QCOMPARE(window.status(), expected);
    QCOMPARE(childNames(bar, QAccessible::StaticText), QStringList{expected});
    // What is heard is what is seen: the bar's own text is not painted as well.
    QVERIFY(window.find<QLabel>("StatusSummary")->isVisible());
}

void TestScreenReader::aLongSummaryDoesNotWidenTheWindow()
{
    const WindowUnderTest window;
    const QSize before = window.form().minimumSizeHint();
    const int width = window.form().width();
    auto* const bar = window.find<QStatusBar>("StatusBar1");
    bar->showMessage(QString(2000, QLatin1Char('x')));
    QCoreApplication::processEvents(); // the layouts take the new text in
    QVERIFY2(bar->minimumSizeHint().width() <= width,
             qPrintable(QString::number(bar->minimumSizeHint().width())));
    QCOMPARE(window.form().minimumSizeHint(), before);
    QCOMPARE(window.form().width(), width);
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
