#include "TestFolder.h"
#include "folders/FileListFill.h"

#include <QTest>

class TestFileListFill : public QObject {
    Q_OBJECT

private slots:
    void refusesWithoutItsInputs_data();
    void refusesWithoutItsInputs();
    void listsThePageFilesAndCountsThem();
    void listsNothingFromAFolderWithoutPages();
};

void TestFileListFill::refusesWithoutItsInputs_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("refusal");
    const QString noForum = QStringLiteral("Для начала работы введите номер форума");
    const QString noFolder = QStringLiteral("Для начала работы укажите каталог с файлами");
    QTest::newRow("no forum number") << QString() << QStringLiteral("/tmp") << noForum;
    QTest::newRow("blank forum number")
        << QStringLiteral(" \t") << QStringLiteral("/tmp") << noForum;
    QTest::newRow("the forum number is checked first") << QString() << QString() << noForum;
    QTest::newRow("no folder") << QStringLiteral("9") << QString() << noFolder;
    QTest::newRow("blank folder") << QStringLiteral("9") << QStringLiteral("  ") << noFolder;
}

void TestFileListFill::refusesWithoutItsInputs()
{
    QFETCH(QString, forum);
    QFETCH(QString, folder);
    QFETCH(QString, refusal);
    QStringList log;
    const FileListFill fill =
        FillFileList(forum, folder, [&](const QString& line) { log << line; });
    QCOMPARE(fill.refusal, refusal);
    QVERIFY(fill.names.isEmpty());
    QVERIFY(log.isEmpty());
}

void TestFileListFill::listsThePageFilesAndCountsThem()
{
    const TestFolder folder;
    const QStringList pages{QStringLiteral("a.htm"),  QStringLiteral("b.html"),
                            QStringLiteral("C.HTM"),  QStringLiteral("x.y.htm"),
                            QStringLiteral("d.htmx"), QStringLiteral("index.htm")};
    for (const QString& name : pages)
        folder.write(name, "page");
    folder.write(QStringLiteral("e.ht"), "no");
    folder.write(QStringLiteral("g.htm.bak"), "no");
    folder.makeFolder(QStringLiteral("pics.html"));

    // The folder text is used as typed, a trailing separator included.
    const QString typed = folder.path() + QStringLiteral("/");
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), typed, [&](const QString& line) { log << line; });
    QVERIFY(fill.refusal.isEmpty());
    QStringList names = fill.names;
    names.sort();
    QStringList expected = pages + QStringList{QStringLiteral("pics.html")};
    expected.sort();
    QCOMPARE(names, expected);
    QCOMPARE(log, QStringList{typed + QStringLiteral("/*.htm? - нашли 7")});
}

void TestFileListFill::listsNothingFromAFolderWithoutPages()
{
    const TestFolder folder;
    folder.write(QStringLiteral("notes.txt"), "no");
    for (const QString& typed : {folder.path(), folder.path(QStringLiteral("missing"))}) {
        QStringList log;
        const FileListFill fill =
            FillFileList(QStringLiteral("9"), typed, [&](const QString& line) { log << line; });
        QVERIFY(fill.refusal.isEmpty());
        QVERIFY(fill.names.isEmpty());
        QCOMPARE(log, QStringList{typed + QStringLiteral("/*.htm? - нашли 0")});
    }
}

QTEST_APPLESS_MAIN(TestFileListFill)
#include "tst_filelistfill.moc"
