#include "ScratchMount.h"
#include "TestFolder.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// What a set-up step that throws says, or "<no error>".
QString setupErrorOf(const auto& step)
{
    try {
        step();
    } catch (const TestSetupError& error) {
        return QString::fromStdString(error.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

// The tests' folders never act outside themselves: a set-up that fails
// throws at once instead of going on with an empty path, which would put
// files into "/".
class TestTestFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesAFolderItCannotMake_data();
    void refusesAFolderItCannotMake();
    void aFailedSetUpStepThrows();
    void removesItselfAfterAPassingTest();
    void scratchMountsAreSeenByNoOtherProcess();
};

void TestTestFolder::initTestCase()
{
    whyMountsAreRefused(); // before anything runs, so that mounts stay private
}

void TestTestFolder::refusesAFolderItCannotMake_data()
{
    QTest::addColumn<QString>("parent");
    QTest::newRow("a parent that does not exist") << QStringLiteral("/nowhere/at/all");
    QTest::newRow("a parent that takes no folders, even from root") << QStringLiteral("/proc");
}

void TestTestFolder::refusesAFolderItCannotMake()
{
    QFETCH(QString, parent);
    QVERIFY_THROWS_EXCEPTION(TestSetupError, TestFolder{parent});
}

void TestTestFolder::aFailedSetUpStepThrows()
{
    const TestFolder folder;
    QCOMPARE(setupErrorOf([&] { folder.write(QStringLiteral("nowhere/a.htm"), "x"); }),
             QStringLiteral("cannot create ") + folder.path(QStringLiteral("nowhere/a.htm")) +
                 QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT)));
    QVERIFY_THROWS_EXCEPTION(TestSetupError, folder.makeFolder(QStringLiteral("nowhere/sub")));
    folder.makeFolder(QStringLiteral("sub"));
    QVERIFY_THROWS_EXCEPTION(TestSetupError, folder.makeFolder(QStringLiteral("sub")));
    QVERIFY(!QFile::exists(QStringLiteral("/a.htm")));
}

void TestTestFolder::removesItselfAfterAPassingTest()
{
    QString path;
    {
        const TestFolder folder;
        path = folder.path();
        folder.makeFolder(QStringLiteral("sub"));
        folder.write(decodeFileName("sub/\xff.htm"), QByteArray("a name that is not UTF-8"));
        QVERIFY(QDir(path).exists());
    }
    QVERIFY(!QDir(path).exists());
}

// So that a test that crashes leaves no mount behind on the machine.
void TestTestFolder::scratchMountsAreSeenByNoOtherProcess()
{
    SKIP_UNLESS_MOUNTS_WORK();
    const QString machine = QStringLiteral("/proc/1/mounts");
    if (TestFolder::read(machine) == QByteArrayLiteral("<missing>"))
        QSKIP("the first process's mounts cannot be read here");
    const ScratchFolder folder;
    const QByteArray mountPoint = ' ' + encodeFileName(folder.path()) + ' ';
    QVERIFY(TestFolder::read(QStringLiteral("/proc/self/mounts")).contains(mountPoint));
    QVERIFY(!TestFolder::read(machine).contains(mountPoint));
}

QTEST_APPLESS_MAIN(TestTestFolder)
#include "tst_testfolder.moc"
