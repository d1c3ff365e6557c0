// The command line read without a window: argument lists in, the values the
// window is to take and the problems it is to name out.

#include "TestFolder.h"
#include "data/ProgramVersion.h"
#include "window/StartOptions.h"

#include <QDir>
#include <QTest>

using Request = StartCommand::Request;
Q_DECLARE_METATYPE(Request)

namespace {

// A value that is to stay unset is a null text in the table.
QString orNull(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

const QString watchHeldBack =
    QStringLiteral("--watch: слежение не начато, пока в командной строке есть ошибки");

} // namespace

class TestStartOptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheLine_data();
    void readsTheLine();
    void theHelpNamesEveryOption();
    void theVersionNamesTheProgram();

private:
    TestFolder m_folder;
    QString m_source;
    QString m_archive;
    QString m_file;
    QString m_missing;
};

void TestStartOptions::initTestCase()
{
    m_folder.makeFolder(QStringLiteral("Страницы"));
    m_folder.makeFolder(QStringLiteral("Архив"));
    m_folder.write(QStringLiteral("page.htm"), "<html></html>");
    m_source = m_folder.path(QStringLiteral("Страницы"));
    m_archive = m_folder.path(QStringLiteral("Архив"));
    m_file = m_folder.path(QStringLiteral("page.htm"));
    m_missing = m_folder.path(QStringLiteral("нет такой"));
    // Relative folders are taken from here.
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

void TestStartOptions::readsTheLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("watch");
    QTest::addColumn<QStringList>("problems");

    const QString none;
    const QString s = native(m_source);
    const QString a = native(m_archive);

    QTest::newRow("nothing") << QStringList() << Request::Window << none << none << none << false
                             << false << false << QStringList();
    QTest::newRow("every long option")
        << QStringList{QStringLiteral("--forum"),   QStringLiteral("14"),
                       QStringLiteral("--source"),  m_source,
                       QStringLiteral("--archive"), m_archive,
                       QStringLiteral("--rename"),  QStringLiteral("--move"),
                       QStringLiteral("--watch")}
        << Request::Window << QStringLiteral("14") << s << a << true << true << true
        << QStringList();
    QTest::newRow("short options, the switches together")
        << QStringList{QStringLiteral("-f"),  QStringLiteral("27"),
                       QStringLiteral("-s"),  m_source,
                       QStringLiteral("-a"),  m_archive,
                       QStringLiteral("-rmw")}
        << Request::Window << QStringLiteral("27") << s << a << true << true << true
        << QStringList();
    QTest::newRow("a folder written with /")
        << QStringList{QStringLiteral("--archive"), QDir::fromNativeSeparators(m_archive)}
        << Request::Window << none << none << a << false << false << false << QStringList();
    QTest::newRow("values after =")
        << QStringList{QStringLiteral("--forum=5"), QStringLiteral("--source=") + m_source}
        << Request::Window << QStringLiteral("5") << s << none << false << false << false
        << QStringList();
    QTest::newRow("one switch alone")
        << QStringList{QStringLiteral("--move")} << Request::Window << none << none << none << false
        << true << false << QStringList();
    QTest::newRow("blanks around the number left out")
        << QStringList{QStringLiteral("--forum"), QStringLiteral(" 14 ")} << Request::Window
        << QStringLiteral("14") << none << none << false << false << false << QStringList();
    QTest::newRow("a leading zero kept, it is another marker")
        << QStringList{QStringLiteral("--forum"), QStringLiteral("014")} << Request::Window
        << QStringLiteral("014") << none << none << false << false << false << QStringList();
    QTest::newRow("the last of a repeated option")
        << QStringList{QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-f"),
                       QStringLiteral("2")}
        << Request::Window << QStringLiteral("2") << none << none << false << false << false
        << QStringList();
    QTest::newRow("a relative folder, as typed")
        << QStringList{QStringLiteral("--source"), QStringLiteral("Страницы")} << Request::Window
        << none << QStringLiteral("Страницы") << none << false << false << false << QStringList();

    QTest::newRow("a number with letters")
        << QStringList{QStringLiteral("--forum"), QStringLiteral("14a"), QStringLiteral("--rename")}
        << Request::Window << none << none << none << true << false << false
        << QStringList{QStringLiteral("--forum «14a»: номер форума должен быть числом")};
    QTest::newRow("a word for the number")
        << QStringList{QStringLiteral("-f"), QStringLiteral("девять")} << Request::Window << none
        << none << none << false << false << false
        << QStringList{QStringLiteral("--forum «девять»: номер форума должен быть числом")};
    QTest::newRow("an empty number")
        << QStringList{QStringLiteral("--forum"), QString()} << Request::Window << none << none
        << none << false << false << false
        << QStringList{QStringLiteral("--forum «»: номер форума должен быть числом")};
    QTest::newRow("a blank number")
        << QStringList{QStringLiteral("--forum"), QStringLiteral("  ")} << Request::Window << none
        << none << none << false << false << false
        << QStringList{QStringLiteral("--forum «  »: номер форума должен быть числом")};
    QTest::newRow("a source folder that is not there")
        << QStringList{QStringLiteral("--source"), m_missing, QStringLiteral("--archive"),
                       m_archive}
        << Request::Window << none << none << a << false << false << false
        << QStringList{QStringLiteral("--source «") + m_missing +
                       QStringLiteral("»: такой папки нет")};
    QTest::newRow("an archive that is a file")
        << QStringList{QStringLiteral("--source"), m_source, QStringLiteral("--archive"), m_file}
        << Request::Window << none << s << none << false << false << false
        << QStringList{QStringLiteral("--archive «") + m_file +
                       QStringLiteral("»: такой папки нет")};
    QTest::newRow("an empty archive")
        << QStringList{QStringLiteral("--archive="), QStringLiteral("--move")} << Request::Window
        << none << none << none << false << true << false
        << QStringList{QStringLiteral("--archive «»: такой папки нет")};
    QTest::newRow("an unknown long option")
        << QStringList{QStringLiteral("--forum"), QStringLiteral("14"), QStringLiteral("--renam")}
        << Request::Window << QStringLiteral("14") << none << none << false << false << false
        << QStringList{QStringLiteral("«--renam»: такого параметра нет")};
    QTest::newRow("an unknown option with a value")
        << QStringList{QStringLiteral("--folder=") + m_source} << Request::Window << none << none
        << none << false << false << false
        << QStringList{QStringLiteral("«--folder»: такого параметра нет")};
    QTest::newRow("an unknown short option among known ones")
        << QStringList{QStringLiteral("-rxm")} << Request::Window << none << none << none << true
        << true << false << QStringList{QStringLiteral("«-x»: такого параметра нет")};
    QTest::newRow("a value without its option")
        << QStringList{QStringLiteral("-f"), QStringLiteral("9"), m_source} << Request::Window
        << QStringLiteral("9") << none << none << false << false << false
        << QStringList{QStringLiteral("«") + m_source +
                       QStringLiteral("»: лишнее слово, значение пишется сразу после своего "
                                      "параметра")};
    QTest::newRow("an option without its value at the end")
        << QStringList{QStringLiteral("--rename"), QStringLiteral("--source")} << Request::Window
        << none << none << none << true << false << false
        << QStringList{QStringLiteral("--source: не указано значение")};
    QTest::newRow("a value given to a switch, in the parser's words")
        << QStringList{QStringLiteral("--rename=yes")} << Request::Window << none << none << none
        << true << false << false
        << QStringList{QStringLiteral("Unexpected value after '--rename'.")};
    QTest::newRow("every bad value named, the good ones kept")
        << QStringList{QStringLiteral("--forum"),   QStringLiteral("x9"),
                       QStringLiteral("--source"),  m_missing,
                       QStringLiteral("--archive"), m_archive,
                       QStringLiteral("--bogus"),   QStringLiteral("--move")}
        << Request::Window << none << none << a << false << true << false
        << QStringList{QStringLiteral("--forum «x9»: номер форума должен быть числом"),
                       QStringLiteral("--source «") + m_missing +
                           QStringLiteral("»: такой папки нет"),
                       QStringLiteral("«--bogus»: такого параметра нет")};
    QTest::newRow("no watch while a value is bad")
        << QStringList{QStringLiteral("--source"), m_missing, QStringLiteral("--watch")}
        << Request::Window << none << none << none << false << false << false
        << QStringList{QStringLiteral("--source «") + m_missing +
                           QStringLiteral("»: такой папки нет"),
                       watchHeldBack};
    QTest::newRow("no watch after an unknown option")
        << QStringList{QStringLiteral("--wacth"), QStringLiteral("-w")} << Request::Window << none
        << none << none << false << false << false
        << QStringList{QStringLiteral("«--wacth»: такого параметра нет"), watchHeldBack};

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << Request::Help << none << none
                          << none << false << false << false << QStringList();
    QTest::newRow("help as Windows asks")
        << QStringList{QStringLiteral("-?")} << Request::Help << none << none << none << false
        << false << false << QStringList();
    QTest::newRow("help among bad values")
        << QStringList{QStringLiteral("--bogus"), QStringLiteral("-h")} << Request::Help << none
        << none << none << false << false << false
        << QStringList{QStringLiteral("«--bogus»: такого параметра нет")};
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << Request::Version << none
                             << none << none << false << false << false << QStringList();
    QTest::newRow("version, short") << QStringList{QStringLiteral("-v")} << Request::Version << none
                                    << none << none << false << false << false << QStringList();
}

void TestStartOptions::readsTheLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(QString, forum);
    QFETCH(QString, source);
    QFETCH(QString, archive);
    QFETCH(bool, rename);
    QFETCH(bool, move);
    QFETCH(bool, watch);
    QFETCH(QStringList, problems);

    arguments.prepend(QStringLiteral("veltrani-pages"));
    const StartCommand command = ParseStartCommand(arguments);
    QCOMPARE(command.problems, problems);
    QCOMPARE(command.request, request);
    const StartOptions& options = command.options;
    QCOMPARE(options.forumNumber.has_value(), !forum.isNull());
    QCOMPARE(orNull(options.forumNumber), forum);
    QCOMPARE(options.sourceFolder.has_value(), !source.isNull());
    QCOMPARE(orNull(options.sourceFolder), source);
    QCOMPARE(options.archiveFolder.has_value(), !archive.isNull());
    QCOMPARE(orNull(options.archiveFolder), archive);
    QCOMPARE(options.rename, rename);
    QCOMPARE(options.move, move);
    QCOMPARE(options.watch, watch);
}

void TestStartOptions::theHelpNamesEveryOption()
{
    const QString help = StartHelpText();
    QVERIFY2(help.startsWith(QStringLiteral("Использование: veltrani-pages [параметры]\n")),
             qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("\nПараметры:\n")));
    for (const char* const option :
         {"-f, --forum <номер>", "-s, --source <папка>", "-a, --archive <папка>", "-r, --rename",
          "-m, --move", "-w, --watch", "-h, -?, --help", "-v, --version"})
        QVERIFY2(help.contains(QStringLiteral("\n  ") + QString::fromUtf8(option)), option);
    // Qt's own words would be the system's language's.
    QVERIFY(!help.contains(QStringLiteral("Usage")));
    QVERIFY(!help.contains(QStringLiteral("Options")));
}

void TestStartOptions::theVersionNamesTheProgram()
{
    QCOMPARE(StartVersionText(),
             QStringLiteral("veltrani-pages, версия ") + QString::fromLatin1(programVersion) +
                 QStringLiteral("\nПроект \"Сохранение форумов на Вельтрани\"\n"));
}

// The window's tests all take Qt's -platform on Windows, this one too.
QTEST_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
