// The one check of a rename whose flag the kernel or the file system does
// not know, which sends the move to a link and the index to setting aside.

#include "platform/RenameFlags.h"

#include <QTest>

#include <system_error>

Q_DECLARE_METATYPE(std::error_code)

class TestRenameFlags : public QObject {
    Q_OBJECT

private slots:
    void tellsARefusedFlag_data();
    void tellsARefusedFlag();
};

void TestRenameFlags::tellsARefusedFlag_data()
{
    QTest::addColumn<std::error_code>("error");
    QTest::addColumn<bool>("refused");
    const auto code = [](std::errc error) {
        return std::make_error_code(error);
    };
    QTest::newRow("an unknown flag (EINVAL)") << code(std::errc::invalid_argument) << true;
    QTest::newRow("no renameat2 at all (ENOSYS)")
        << code(std::errc::function_not_supported) << true;
    QTest::newRow("a file system without it (EOPNOTSUPP)")
        << code(std::errc::operation_not_supported) << true;
    QTest::newRow("a name taken") << code(std::errc::file_exists) << false;
    QTest::newRow("another file system") << code(std::errc::cross_device_link) << false;
    QTest::newRow("no permission") << code(std::errc::permission_denied) << false;
    QTest::newRow("not permitted") << code(std::errc::operation_not_permitted) << false;
    QTest::newRow("no such file") << code(std::errc::no_such_file_or_directory) << false;
    QTest::newRow("no error") << std::error_code() << false;
}

void TestRenameFlags::tellsARefusedFlag()
{
    QFETCH(std::error_code, error);
    QFETCH(bool, refused);
    QCOMPARE(renameFlagRefused(error), refused);
}

QTEST_APPLESS_MAIN(TestRenameFlags)
#include "tst_renameflags.moc"
