#include "StartOptions.h"

#include "ApplicationTitle.h"
#include "data/ProgramVersion.h"
#include "pages/Trim.h"
#include "platform/StartFolder.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

const QString programName = QStringLiteral("veltrani-pages");

// Every option as the parser takes it and as the help lists it. Qt's own help
// and version options would describe themselves in Qt's words, and its help
// text would say "Usage:" in the system's language: the program writes its
// own, in Russian whatever the locale.
struct OptionDesign {
    QStringList names;
    QString valueName; // empty for a switch
    QString description;
};

enum Option { Forum, Source, Archive, Rename, Move, Watch, Help, Version, optionCount };

const std::array<OptionDesign, optionCount>& optionDesigns()
{
    static const std::array<OptionDesign, optionCount> designs{{
        {{QStringLiteral("f"), QStringLiteral("forum")},
         QStringLiteral("номер"),
         QStringLiteral("номер форума (в начале стоит 9)")},
        {{QStringLiteral("s"), QStringLiteral("source")},
         QStringLiteral("папка"),
         QStringLiteral("папка, откуда брать файлы")},
        {{QStringLiteral("a"), QStringLiteral("archive")},
         QStringLiteral("папка"),
         QStringLiteral("каталог архива, куда складывать файлы")},
        {{QStringLiteral("r"), QStringLiteral("rename")},
         {},
         QStringLiteral("отметить «Rename to digital name»")},
        {{QStringLiteral("m"), QStringLiteral("move")},
         {},
         QStringLiteral("отметить «Переложить в каталог»")},
        {{QStringLiteral("w"), QStringLiteral("watch")},
         {},
         QStringLiteral("следить за папкой, как только откроется окно")},
        {{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")},
         {},
         QStringLiteral("показать эту справку")},
        {{QStringLiteral("v"), QStringLiteral("version")},
         {},
         QStringLiteral("показать версию программы")},
    }};
    return designs;
}

QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString longName(Option option)
{
    return dashed(optionDesigns()[option].names.back());
}

QCommandLineOption parserOption(const OptionDesign& design)
{
    if (design.valueName.isEmpty())
        return QCommandLineOption(design.names, design.description);
    return QCommandLineOption(design.names, design.description, design.valueName);
}

QString quoted(const QString& text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// An option given without its value, at the end of the line: the parser
// notes the name but has no value for it.
bool lacksValue(const QCommandLineParser& parser, Option option)
{
    const OptionDesign& design = optionDesigns()[option];
    const QStringList given = parser.optionNames();
    const auto named = std::count_if(given.begin(), given.end(), [&design](const QString& name) {
        return design.names.contains(name);
    });
    return named > parser.values(design.names.front()).size();
}

std::optional<QString> forumNumberOf(const QString& given)
{
    const QString number = Trim(given);
    const bool digits = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!digits)
        return std::nullopt;
    return number;
}

// The folder as given, as if typed: a relative one is taken from where the
// program was started, as a typed one is, and "C:" stays the drive's root
// that the box's start text means.
std::optional<QString> folderOf(const QString& given)
{
    if (!QFileInfo(given).isDir())
        return std::nullopt;
    return QDir::toNativeSeparators(given);
}

class StartReading {
public:
    explicit StartReading(const QStringList& arguments)
    {
        for (const OptionDesign& design : optionDesigns())
            m_parser.addOption(parserOption(design));
        m_parsed = m_parser.parse(arguments);
    }

    StartCommand command()
    {
        if (isSet(Help))
            m_command.request = StartCommand::Request::Help;
        else if (isSet(Version))
            m_command.request = StartCommand::Request::Version;
        StartOptions& options = m_command.options;
        options.forumNumber =
            checkedValue(Forum, forumNumberOf, QStringLiteral("номер форума должен быть числом"));
        options.sourceFolder = checkedValue(Source, folderOf, QStringLiteral("такой папки нет"));
        options.archiveFolder = checkedValue(Archive, folderOf, QStringLiteral("такой папки нет"));
        options.rename = isSet(Rename);
        options.move = isSet(Move);
        noteWhatWasNotUnderstood();
        // A watch files by what the line said: with a value left out it
        // would file by the window's start values instead, unattended.
        if (isSet(Watch) && !m_command.problems.isEmpty())
            m_command.problems << longName(Watch) +
                                      QStringLiteral(": слежение не начато, пока в командной "
                                                     "строке есть ошибки");
        else
            options.watch = isSet(Watch);
        return std::move(m_command);
    }

private:
    bool isSet(Option option) const
    {
        return m_parser.isSet(optionDesigns()[option].names.front());
    }

    template <typename Check>
    std::optional<QString> checkedValue(Option option, Check check, const QString& why)
    {
        if (lacksValue(m_parser, option))
            m_command.problems << longName(option) + QStringLiteral(": не указано значение");
        if (!isSet(option) || m_parser.values(optionDesigns()[option].names.front()).isEmpty())
            return std::nullopt;
        const QString given = m_parser.value(optionDesigns()[option].names.front());
        std::optional<QString> value = check(given);
        if (!value)
            m_command.problems << longName(option) + QLatin1Char(' ') + quoted(given) +
                                      QStringLiteral(": ") + why;
        return value;
    }

    void noteWhatWasNotUnderstood()
    {
        const QStringList unknown = m_parser.unknownOptionNames();
        for (const QString& name : unknown)
            m_command.problems << quoted(dashed(name)) + QStringLiteral(": такого параметра нет");
        for (const QString& word : m_parser.positionalArguments())
            m_command.problems << quoted(word) +
                                      QStringLiteral(": лишнее слово, значение пишется сразу "
                                                     "после своего параметра");
        // What the parser refused otherwise (a value given to a switch) it
        // alone can word.
        const bool told =
            !unknown.isEmpty() ||
            std::any_of(m_valueOptions.begin(), m_valueOptions.end(),
                        [this](Option option) { return lacksValue(m_parser, option); });
        if (!m_parsed && !told)
            m_command.problems << m_parser.errorText();
    }

    static constexpr std::array<Option, 3> m_valueOptions{Forum, Source, Archive};
    QCommandLineParser m_parser;
    bool m_parsed = false;
    StartCommand m_command;
};

} // namespace

StartCommand ParseStartCommand(const QStringList& arguments)
{
    return StartReading(arguments).command();
}

QString StartHelpText()
{
    QStringList columns;
    for (const OptionDesign& design : optionDesigns()) {
        QStringList names;
        for (const QString& name : design.names)
            names << dashed(name);
        QString column = names.join(QStringLiteral(", "));
        if (!design.valueName.isEmpty())
            column += QStringLiteral(" <") + design.valueName + QLatin1Char('>');
        columns << column;
    }
    const qsizetype width =
        std::max_element(columns.begin(), columns.end(), [](const QString& a, const QString& b) {
            return a.size() < b.size();
        })->size();
    QString text = QStringLiteral("Использование: ") + programName +
                   QStringLiteral(" [параметры]\n"
                                  "Открывает окно программы с этими значениями, как если бы их "
                                  "ввели вручную.\nНичего не сохраняется: значения хранит "
                                  "ярлык или строка запуска.\n\nПараметры:\n");
    for (size_t at = 0; at < optionDesigns().size(); ++at)
        text += QStringLiteral("  ") + columns[qsizetype(at)].leftJustified(width + 2) +
                optionDesigns()[at].description + QLatin1Char('\n');
    // The example's folders are under the folder boxes' start folder, so
    // that they are written as this system writes folders.
    const QString start = startFolderText() + QLatin1Char('/');
    text +=
        QStringLiteral("\nПример:\n  ") + programName + QStringLiteral(" --forum 14 --source ") +
        QDir::toNativeSeparators(start + QStringLiteral("Загрузки")) +
        QStringLiteral(" --archive ") + QDir::toNativeSeparators(start + QStringLiteral("Архив")) +
        QStringLiteral(" --rename --move --watch\n");
    return text;
}

QString StartVersionText()
{
    return programName + QStringLiteral(", версия ") + QString::fromLatin1(programVersion) +
           QLatin1Char('\n') + applicationTitle() + QLatin1Char('\n');
}
