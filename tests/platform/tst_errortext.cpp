/*
 * Checks the program's wording of system errors and its telling of refused writes from other
 * failures. Each of the two tests runs over a table pairing a std::error_code with what is
 * expected: text for ownErrorText and errorText, a flag for refusesWriting. Both tables open with
 * the rows of systemErrorCodes, whose words are the expected text in the first and decide the
 * expected flag in the second. The locale is set once before either test runs.
 */
#include "SystemErrorCodes.h"
#include "platform/ErrorText.h"
#include "platform/MoveSteps.h"

#include <QRegularExpression>
#include <QTest>

#include <clocale>

// Test columns hold their values by meta-type, so the type is declared here, ahead of the first
// addColumn or QFETCH that names it.
Q_DECLARE_METATYPE(std::error_code)

namespace {

// What an English message would hold, and the program's own words never do.
const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));

} // namespace

class TestErrorText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void givesTheCommonCodesTheProgramsOwnWords_data();
    void givesTheCommonCodesTheProgramsOwnWords();
    void tellsAWriteRefused_data();
    void tellsAWriteRefused();
};

// The C locale, whose system messages are English: the program's words must
// not depend on the locale.
void TestErrorText::initTestCase()
{
    // setlocale returns null when it fails. A failure in initTestCase keeps Qt Test from running
    // the other slots, so no row is compared under an unknown locale.
    QVERIFY(std::setlocale(LC_ALL, "C"));
}

void TestErrorText::givesTheCommonCodesTheProgramsOwnWords_data()
{
    QTest::addColumn<std::error_code>("error");
    QTest::addColumn<QString>("words"); // empty: the system's own message

    // An entry with empty words would be checked as one left to the system, just like the last two
    // rows below.
    for (const NamedErrorCode& named : systemErrorCodes())
        QTest::addRow("the system's %s", named.name) << named.code << named.words;
    // The C library's numbers, which the program itself makes on either
    // system.
    const auto generic = [](std::errc error) {
        // The code gets the generic category. Equal numbers in different categories are unequal
        // codes, so these rows are not repeats of system-category ones.
        return std::make_error_code(error);
    };
    QTest::newRow("io_error") << generic(std::errc::io_error)
                              << QStringLiteral("ошибка ввода-вывода");
    QTest::newRow("no_space_on_device")
        << generic(std::errc::no_space_on_device) << QStringLiteral("диск заполнен");
    QTest::newRow("read_only_file_system")
        << generic(std::errc::read_only_file_system) << QStringLiteral("диск только для чтения");
    QTest::newRow("permission_denied")
        << generic(std::errc::permission_denied) << QStringLiteral("нет прав на запись");
    // EPERM is another number than EACCES but shares its words, so each needs a row of its own.
    QTest::newRow("operation_not_permitted")
        << generic(std::errc::operation_not_permitted) << QStringLiteral("нет прав на запись");
    QTest::newRow("too_many_files_open")
        << generic(std::errc::too_many_files_open)
        << QStringLiteral("программа открыла слишком много файлов");
    QTest::newRow("too_many_files_open_in_system")
        << generic(std::errc::too_many_files_open_in_system)
        << QStringLiteral("в системе открыто слишком много файлов");
    QTest::newRow("too_many_symbolic_link_levels")
        << generic(std::errc::too_many_symbolic_link_levels)
        << QStringLiteral("слишком много символических ссылок в пути");
    QTest::newRow("filename_too_long")
        << generic(std::errc::filename_too_long) << QStringLiteral("слишком длинное имя");
    QTest::newRow("cross_device_link") << generic(std::errc::cross_device_link)
                                       << QStringLiteral("каталог не переносится на другой диск");
    QTest::newRow("device_or_resource_busy")
        << generic(std::errc::device_or_resource_busy) << QStringLiteral("файл или каталог занят");
    QTest::newRow("text_file_busy") << generic(std::errc::text_file_busy)
                                    << QStringLiteral("файл занят: это работающая программа");
    QTest::newRow("no_such_file_or_directory") << generic(std::errc::no_such_file_or_directory)
                                               << QStringLiteral("нет такого файла или каталога");
    QTest::newRow("file_exists") << generic(std::errc::file_exists)
                                 << QStringLiteral("имя уже занято");
    QTest::newRow("not_a_directory")
        << generic(std::errc::not_a_directory) << QStringLiteral("часть пути — не каталог");
    QTest::newRow("is_a_directory")
        << generic(std::errc::is_a_directory) << QStringLiteral("это каталог");
    QTest::newRow("directory_not_empty")
        << generic(std::errc::directory_not_empty) << QStringLiteral("каталог не пуст");
    QTest::newRow("not_supported")
        << generic(std::errc::not_supported) << QStringLiteral("диск или система не умеет этого");
    // On Linux this is the same number as not_supported; where the two differ, both must still
    // give the same words.
    QTest::newRow("operation_not_supported") << generic(std::errc::operation_not_supported)
                                             << QStringLiteral("диск или система не умеет этого");
    QTest::newRow("function_not_supported") << generic(std::errc::function_not_supported)
                                            << QStringLiteral("диск или система не умеет этого");
    QTest::newRow("not_enough_memory")
        << generic(std::errc::not_enough_memory) << QStringLiteral("не хватает памяти");
    QTest::newRow("connection_refused, left to the system")
        << generic(std::errc::connection_refused) << QString();
    // A MoveError has small numbers of its own, so the category must be looked at too, or one
    // equal to an errno value would get that error's words.
    QTest::newRow("a move's own reason, left to its category")
        << make_error_code(MoveError::SourceChanged) << QString();
}

void TestErrorText::givesTheCommonCodesTheProgramsOwnWords()
{
    QFETCH(std::error_code, error);
    QFETCH(QString, words);
    // Empty words ask for nullopt, not for an empty string, and for errorText to fall back on the
    // category's message. The return keeps such a row from the comparisons below, which it would
    // fail.
    if (words.isEmpty()) {
        QCOMPARE(ownErrorText(error), std::nullopt);
        QCOMPARE(errorText(error), QString::fromLocal8Bit(error.message()));
        return;
    }
    QCOMPARE(ownErrorText(error), std::optional(words));
    QCOMPARE(errorText(error), words);
    // errorText has just been found equal to words, so this checks its result too. It matters most
    // for the systemErrorCodes rows, whose words are not spelled out here.
    QVERIFY2(!words.contains(latinLetter), qPrintable(words));
}

void TestErrorText::tellsAWriteRefused_data()
{
    QTest::addColumn<std::error_code>("error");
    QTest::addColumn<bool>("refused");
    // Each of this system's codes by the program's words for it.
    const QStringList refusals{QStringLiteral("нет прав на запись"),
                               QStringLiteral("диск только для чтения")};
    // The flag follows from the words: a code worded "диск только для чтения" expects true, one
    // worded "диск заполнен" false. Rewording a refusal in one place only would turn its expected
    // flag to false.
    for (const NamedErrorCode& named : systemErrorCodes())
        QTest::addRow("the system's %s", named.name)
            << named.code << refusals.contains(named.words);
    const auto generic = [](std::errc error) {
        return std::make_error_code(error);
    };
    QTest::newRow("permission_denied") << generic(std::errc::permission_denied) << true;
    QTest::newRow("operation_not_permitted") << generic(std::errc::operation_not_permitted) << true;
    QTest::newRow("read_only_file_system") << generic(std::errc::read_only_file_system) << true;
    // A full disk and a taken name stop a write as well, but do not count as refusals.
    QTest::newRow("no_space_on_device") << generic(std::errc::no_space_on_device) << false;
    QTest::newRow("file_exists") << generic(std::errc::file_exists) << false;
    // A default error code is zero, which means success.
    QTest::newRow("none") << std::error_code() << false;
    QTest::newRow("a move's own reason") << make_error_code(MoveError::CopyReplaced) << false;
}

void TestErrorText::tellsAWriteRefused()
{
    QFETCH(std::error_code, error);
    QFETCH(bool, refused);
    QCOMPARE(refusesWriting(error), refused);
}

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
