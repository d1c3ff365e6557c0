#include "TestFolder.h"
#include "pages/FilingFailure.h"
#include "pages/TargetName.h"
#include "platform/FileMove.h"
#include "platform/MoveSteps.h"

#include <QTest>

Q_DECLARE_METATYPE(std::error_code)
Q_DECLARE_METATYPE(FilingStep)
Q_DECLARE_METATYPE(ExistingTarget)

class TestFilingFailure : public QObject {
    Q_OBJECT

private slots:
    void saysWhyInRussian_data();
    void saysWhyInRussian();
    void saysWhyAFolderFileDidNotGo_data();
    void saysWhyAFolderFileDidNotGo();
    void checksTheTargetName_data();
    void checksTheTargetName();
};

void TestFilingFailure::saysWhyInRussian_data()
{
    QTest::addColumn<FilingStep>("step");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::error_code>("error");
    QTest::addColumn<ExistingTarget>("existing");
    QTest::addColumn<QString>("reason");

    using enum FilingStep;
    using enum ExistingTarget;
    const auto system = [](std::errc error) {
        return std::make_error_code(error);
    };
    const QString name = QStringLiteral("101.htm");
    // What this system's own move says of a target that stands already: a
    // code of the system's category, not the generic one.
    const std::error_code systemExists = [] {
        const TestFolder folder;
        folder.write(QStringLiteral("a.htm"), "page");
        folder.write(QStringLiteral("101.htm"), "page");
        return moveFile(folder.path(QStringLiteral("a.htm")),
                        folder.path(QStringLiteral("101.htm")));
    }();
    QTest::newRow("a copy of the page in the archive")
        << Move << name << system(std::errc::file_exists) << SameBytes
        << QStringLiteral("в архиве уже есть 101.htm, тот же файл");
    QTest::newRow("another page in the archive")
        << Move << name << system(std::errc::file_exists) << OtherBytes
        << QStringLiteral("в архиве уже есть 101.htm, другой файл");
    QTest::newRow("something in the archive that was not compared")
        << Move << name << system(std::errc::file_exists) << NotCompared
        << QStringLiteral("в архиве уже есть 101.htm");
    QTest::newRow("a copy of the page in its own folder")
        << Rename << name << system(std::errc::file_exists) << SameBytes
        << QStringLiteral("в каталоге уже есть 101.htm, тот же файл");
    QTest::newRow("another page in its own folder")
        << Rename << name << system(std::errc::file_exists) << OtherBytes
        << QStringLiteral("в каталоге уже есть 101.htm, другой файл");
    QTest::newRow("a huge name that is there already is shortened")
        << Move << QString(300, QLatin1Char('7')) << system(std::errc::file_exists) << OtherBytes
        << QStringLiteral("в архиве уже есть ") + QString(200, QLatin1Char('7')) +
               QStringLiteral("… (символов: 300), другой файл");
    QTest::newRow("the system's own code compares as the generic one")
        << Move << name << systemExists << SameBytes
        << QStringLiteral("в архиве уже есть 101.htm, тот же файл");
    QTest::newRow("no destination folder")
        << Move << name << system(std::errc::no_such_file_or_directory) << NotCompared
        << QStringLiteral("нет такого каталога");
    QTest::newRow("a file where a folder should be")
        << Move << name << system(std::errc::not_a_directory) << NotCompared
        << QStringLiteral("нет такого каталога");
    QTest::newRow("the page is gone from its folder")
        << Rename << name << system(std::errc::no_such_file_or_directory) << NotCompared
        << QStringLiteral("страницы уже нет в каталоге");
    for (const FilingStep step : {Rename, Move}) {
        const char* const words = step == Rename ? "rename" : "move";
        QTest::addRow("a %s whose page was found gone", words)
            << step << name << make_error_code(MissingOnFiling::PageGone) << NotCompared
            << QStringLiteral("страницы уже нет в каталоге");
        QTest::addRow("a %s whose folder was found gone", words)
            << step << name << make_error_code(MissingOnFiling::NoFolder) << NotCompared
            << QStringLiteral("нет такого каталога");
    }
    QTest::newRow("no write permission") << Move << name << system(std::errc::permission_denied)
                                         << NotCompared << QStringLiteral("нет прав на запись");
    QTest::newRow("not permitted") << Rename << name << system(std::errc::operation_not_permitted)
                                   << NotCompared << QStringLiteral("нет прав на запись");
    QTest::newRow("a read-only disk") << Move << name << system(std::errc::read_only_file_system)
                                      << NotCompared << QStringLiteral("диск только для чтения");
    QTest::newRow("a full disk") << Move << name << system(std::errc::no_space_on_device)
                                 << NotCompared << QStringLiteral("диск заполнен");
    QTest::newRow("a name too long") << Rename << name << system(std::errc::filename_too_long)
                                     << NotCompared << QStringLiteral("слишком длинное имя");
    QTest::newRow("a folder to another disk")
        << Move << name << system(std::errc::cross_device_link) << NotCompared
        << QStringLiteral("каталог не переносится на другой диск");
    QTest::newRow("the page changed meanwhile")
        << Move << name << make_error_code(MoveError::SourceChanged) << NotCompared
        << QStringLiteral("страница изменилась во время переноса");
    QTest::newRow("the page was replaced meanwhile")
        << Move << name << make_error_code(MoveError::NotTheFileCopied) << NotCompared
        << QStringLiteral("страницу подменили во время переноса");
    QTest::newRow("a short copy") << Move << name << make_error_code(MoveError::CopyLengthDiffers)
                                  << NotCompared << QStringLiteral("копия вышла не той длины");
    QTest::newRow("a writer has the page open")
        << Move << name << make_error_code(MoveError::SourceOpenForWriting) << NotCompared
        << QStringLiteral("страницу ещё пишет другая программа");
    QTest::newRow("a writer opened the page meanwhile")
        << Move << name << make_error_code(MoveError::SourceOpenedForWriting) << NotCompared
        << QStringLiteral("другая программа открыла страницу для записи во время переноса");
    QTest::newRow("the copy was replaced meanwhile")
        << Move << name << make_error_code(MoveError::CopyReplaced) << NotCompared
        << QStringLiteral("копию в архиве подменили во время переноса");
    QTest::newRow("a page written moments ago, where no lease shows its writer")
        << Move << name << make_error_code(MoveError::SourceMayBeWritten) << NotCompared
        << QStringLiteral("страница, возможно, ещё записывается");
    QTest::newRow("no digital name")
        << Move << QString() << make_error_code(TargetNameError::NoName) << NotCompared
        << QStringLiteral("нет цифрового имени");
    QTest::newRow("a name that leaves the folder")
        << Rename << QStringLiteral("../x.htm") << make_error_code(TargetNameError::NotAFileName)
        << NotCompared << QStringLiteral("имя «../x.htm» не годится для файла");
    QTest::newRow("the index's name")
        << Move << QStringLiteral("INDEX.HTML") << make_error_code(TargetNameError::KeptForTheIndex)
        << NotCompared << QStringLiteral("имя INDEX.HTML оставлено для индекса каталога");
    QTest::newRow("a working file's hidden name")
        << Move << QStringLiteral(".moving-2296.htm-abcdef")
        << make_error_code(TargetNameError::KeptForWorkingFiles) << NotCompared
        << QStringLiteral("имя «.moving-2296.htm-abcdef» оставлено для рабочих файлов программы");
    QTest::newRow("an input/output error in the program's words")
        << Move << name << system(std::errc::io_error) << NotCompared
        << QStringLiteral("ошибка ввода-вывода");
    QTest::newRow("any other reason is the system's")
        << Move << name << system(std::errc::connection_refused) << NotCompared
        << QString::fromLocal8Bit(std::make_error_code(std::errc::connection_refused).message());
    // A move back goes into the source folder, which has the folder's words.
    QTest::newRow("moved back onto a copy of the page")
        << MoveBack << name << system(std::errc::file_exists) << SameBytes
        << QStringLiteral("в каталоге уже есть 101.htm, тот же файл");
    QTest::newRow("moved back onto something not compared")
        << MoveBack << name << systemExists << NotCompared
        << QStringLiteral("в каталоге уже есть 101.htm");
    QTest::newRow("the copy replaced in the source folder as it went back")
        << MoveBack << name << make_error_code(MoveError::CopyReplaced) << NotCompared
        << QStringLiteral("копию в каталоге подменили во время переноса");
    QTest::newRow("a page that changed as it went back is still a page")
        << MoveBack << name << make_error_code(MoveError::SourceChanged) << NotCompared
        << QStringLiteral("страница изменилась во время переноса");
}

void TestFilingFailure::saysWhyAFolderFileDidNotGo_data()
{
    QTest::addColumn<FilingStep>("step");
    QTest::addColumn<std::error_code>("error");
    QTest::addColumn<QString>("reason");

    using enum FilingStep;
    QTest::newRow("gone") << Move << make_error_code(MissingOnFiling::PageGone)
                          << QStringLiteral("файла pic1.png больше нет");
    QTest::newRow("gone as it went back") << MoveBack << make_error_code(MissingOnFiling::PageGone)
                                          << QStringLiteral("файла pic1.png больше нет");
    QTest::newRow("its folder gone") << Move << make_error_code(MissingOnFiling::NoFolder)
                                     << QStringLiteral("нет такого каталога");
    QTest::newRow("changed") << Move << make_error_code(MoveError::SourceChanged)
                             << QStringLiteral("файл изменился во время переноса");
    QTest::newRow("replaced") << Move << make_error_code(MoveError::NotTheFileCopied)
                              << QStringLiteral("файл подменили во время переноса");
    QTest::newRow("a short copy") << Move << make_error_code(MoveError::CopyLengthDiffers)
                                  << QStringLiteral("копия вышла не той длины");
    QTest::newRow("a writer has it open")
        << Move << make_error_code(MoveError::SourceOpenForWriting)
        << QStringLiteral("файл ещё пишет другая программа");
    QTest::newRow("a writer opened it meanwhile")
        << Move << make_error_code(MoveError::SourceOpenedForWriting)
        << QStringLiteral("другая программа открыла файл для записи во время переноса");
    QTest::newRow("its copy replaced in the archive")
        << Move << make_error_code(MoveError::CopyReplaced)
        << QStringLiteral("копию в архиве подменили во время переноса");
    QTest::newRow("its copy replaced in the source folder")
        << MoveBack << make_error_code(MoveError::CopyReplaced)
        << QStringLiteral("копию в каталоге подменили во время переноса");
    QTest::newRow("written moments ago") << Move << make_error_code(MoveError::SourceMayBeWritten)
                                         << QStringLiteral("файл, возможно, ещё записывается");
    QTest::newRow("its name taken in the archive")
        << Move << std::make_error_code(std::errc::file_exists)
        << QStringLiteral("в архиве уже есть pic1.png");
    QTest::newRow("its name taken in the source folder")
        << MoveBack << std::make_error_code(std::errc::file_exists)
        << QStringLiteral("в каталоге уже есть pic1.png");
    QTest::newRow("a full disk") << Move << std::make_error_code(std::errc::no_space_on_device)
                                 << QStringLiteral("диск заполнен");
}

void TestFilingFailure::saysWhyAFolderFileDidNotGo()
{
    QFETCH(FilingStep, step);
    QFETCH(std::error_code, error);
    QFETCH(QString, reason);
    QCOMPARE(FolderFileFailureReason(step, QStringLiteral("pic1.png"), error), reason);
}

void TestFilingFailure::saysWhyInRussian()
{
    QFETCH(FilingStep, step);
    QFETCH(QString, name);
    QFETCH(std::error_code, error);
    QFETCH(ExistingTarget, existing);
    QFETCH(QString, reason);
    QCOMPARE(FilingFailureReason(step, name, error, existing), reason);
}

void TestFilingFailure::checksTheTargetName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::error_code>("error");
    const std::error_code none;
    const std::error_code notAFileName = TargetNameError::NotAFileName;
    const std::error_code index = TargetNameError::KeptForTheIndex;
    QTest::newRow("a page number") << QStringLiteral("12345.htm") << none;
    QTest::newRow("a Cyrillic name") << QStringLiteral("тема.htm") << none;
    QTest::newRow("dots inside") << QStringLiteral("..x.htm") << none;
    QTest::newRow("index.htm is not the index") << QStringLiteral("index.htm") << none;
    QTest::newRow("empty: the folder itself")
        << QString() << std::error_code(TargetNameError::NoName);
    QTest::newRow("the folder") << QStringLiteral(".") << notAFileName;
    QTest::newRow("the parent") << QStringLiteral("..") << notAFileName;
    QTest::newRow("a path") << QStringLiteral("a/b.htm") << notAFileName;
    QTest::newRow("a Windows path") << QStringLiteral("a\\b.htm") << notAFileName;
    QTest::newRow("a 0 character") << QStringLiteral("a") + QChar(u'\0') << notAFileName;
    QTest::newRow("a trailing dot") << QStringLiteral("12345.") << notAFileName;
    QTest::newRow("only dots") << QStringLiteral("...") << notAFileName;
    QTest::newRow("a trailing blank") << QStringLiteral("12345.htm ") << notAFileName;
    QTest::newRow("a leading blank") << QStringLiteral(" 12345.htm") << none;
    for (const char c : {'<', '>', ':', '"', '|', '?', '*'})
        QTest::addRow("the character %c", c)
            << QStringLiteral("12%1345.htm").arg(QLatin1Char(c)) << notAFileName;
    QTest::newRow("a stream's name") << QStringLiteral("12345.htm:x") << notAFileName;
    QTest::newRow("a tab") << QStringLiteral("12\t345.htm") << notAFileName;
    QTest::newRow("the last control character")
        << QStringLiteral("12") + QChar(u'\x1f') + QStringLiteral(".htm") << notAFileName;
    QTest::newRow("a blank is no control character") << QStringLiteral("12 345.htm") << none;
    QTest::newRow("DEL is allowed") << QStringLiteral("12\x7f.htm") << none;
    for (const char* device : {"CON", "con", "PRN", "aux", "Nul", "COM1", "com9", "LPT1", "lpt9",
                               "nul.htm", "CON.HTM", "com1.htm", "aux.tar.gz", "NUL .htm"})
        QTest::addRow("the device %s", device) << QString::fromLatin1(device) << notAFileName;
    for (const char* device :
         {"COM0", "lpt0", "Com0.htm", "LPT0.HTM", "CONIN$", "conout$", "CONIN$.htm", "ConOut$.txt",
          "CONIN$ .htm", "conout$  .tar.gz", "COM0 .htm", "lpt0..htm"})
        QTest::addRow("the device %s", device) << QString::fromLatin1(device) << notAFileName;
    for (const QString& device :
         {QStringLiteral("COM\u00B9"), QStringLiteral("COM\u00B2"), QStringLiteral("COM\u00B3"),
          QStringLiteral("LPT\u00B9"), QStringLiteral("LPT\u00B2"), QStringLiteral("LPT\u00B3"),
          QStringLiteral("com\u00B9.htm"), QStringLiteral("Com\u00B2.htm"),
          QStringLiteral("lpt\u00B3.HTM"), QStringLiteral("LpT\u00B9 .htm"),
          QStringLiteral("COM\u00B3..htm")})
        QTest::addRow("the device %s", qPrintable(device)) << device << notAFileName;
    for (const char* name : {"COM10.htm", "CONSOLE.htm", "xcon.htm", "nul_.htm", "con1.htm", "COM",
                             "LPT", "CONIN", "CONOUT", "CONIN$$.htm", "xCONOUT$.htm", "CON$.htm",
                             "CONIN$x.htm", "COM00.htm", "LPT-1.htm"})
        QTest::addRow("%s is no device", name) << QString::fromLatin1(name) << none;
    for (const QString& name :
         {QStringLiteral("COM\u2074.htm"), QStringLiteral("LPT\u2070.htm"),
          QStringLiteral("COM\u00B9\u00B2.htm"), QStringLiteral("COM\u00B0.htm")})
        QTest::addRow("%s is no device", qPrintable(name)) << name << none;
    QTest::newRow("a device's name after the first dot") << QStringLiteral("12345.con") << none;
    QTest::newRow("the index") << QStringLiteral("index.html") << index;
    QTest::newRow("the index in capitals") << QStringLiteral("INDEX.HTML") << index;
    QTest::newRow("the index in mixed case") << QStringLiteral("Index.Html") << index;
    const std::error_code working = TargetNameError::KeptForWorkingFiles;
    QTest::newRow("a working file's hidden name")
        << QStringLiteral(".moving-2296.htm-abcdef") << working;
    QTest::newRow("a working file's hidden name in capitals")
        << QStringLiteral(".MOVING-2296.htm-ABCDEF") << working;
    QTest::newRow("an earlier version's index draft")
        << QStringLiteral(".index.html-draft-1f0c93ab") << working;
    QTest::newRow("the hidden prefix alone") << QStringLiteral(".moving-") << working;
    QTest::newRow("a name like it but no working file") << QStringLiteral(".moving.htm") << none;
}

void TestFilingFailure::checksTheTargetName()
{
    QFETCH(QString, name);
    QFETCH(std::error_code, error);
    QCOMPARE(checkTargetName(name), error);
}

QTEST_APPLESS_MAIN(TestFilingFailure)
#include "tst_filingfailure.moc"
