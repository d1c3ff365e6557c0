#include "FilingFailure.h"

#include "NameForLog.h"
#include "TargetName.h"
#include "platform/ErrorText.h"
#include "platform/FileStatus.h"
#include "platform/MoveSteps.h"

#include <optional>
#include <string>

namespace {

class MissingOnFilingCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "veltrani.filing"; }
    std::string message(int missing) const override
    {
        switch (static_cast<MissingOnFiling>(missing)) {
        case MissingOnFiling::PageGone:
            return "the page is no longer in its folder";
        case MissingOnFiling::NoFolder:
            return "no such folder";
        }
        return "unknown";
    }
};

QString alreadyThere(FilingStep step, const QString& name, ExistingTarget existing)
{
    QString reason = (step == FilingStep::Move ? QStringLiteral("в архиве уже есть ")
                                               : QStringLiteral("в каталоге уже есть ")) +
                     NameForLog(name);
    switch (existing) {
    case ExistingTarget::SameBytes:
        return reason + QStringLiteral(", тот же файл");
    case ExistingTarget::OtherBytes:
        return reason + QStringLiteral(", другой файл");
    case ExistingTarget::NotCompared:
        break;
    }
    return reason;
}

// What was moved, for the move's own reasons: the page, or a file of its
// companion folder.
enum class Moved { Page, FolderFile };

std::optional<QString> moveErrorReason(FilingStep step, Moved moved, std::error_code error)
{
    const bool page = moved == Moved::Page;
    if (error == MoveError::SourceChanged)
        return page ? QStringLiteral("страница изменилась во время переноса")
                    : QStringLiteral("файл изменился во время переноса");
    if (error == MoveError::NotTheFileCopied)
        return page ? QStringLiteral("страницу подменили во время переноса")
                    : QStringLiteral("файл подменили во время переноса");
    if (error == MoveError::CopyLengthDiffers)
        return QStringLiteral("копия вышла не той длины");
    if (error == MoveError::SourceOpenForWriting)
        return page ? QStringLiteral("страницу ещё пишет другая программа")
                    : QStringLiteral("файл ещё пишет другая программа");
    if (error == MoveError::SourceOpenedForWriting)
        return QStringLiteral("другая программа открыла ") +
               (page ? QStringLiteral("страницу") : QStringLiteral("файл")) +
               QStringLiteral(" для записи во время переноса");
    if (error == MoveError::CopyReplaced)
        return step == FilingStep::Move
                   ? QStringLiteral("копию в архиве подменили во время переноса")
                   : QStringLiteral("копию в каталоге подменили во время переноса");
    if (error == MoveError::SourceMayBeWritten)
        return page ? QStringLiteral("страница, возможно, ещё записывается")
                    : QStringLiteral("файл, возможно, ещё записывается");
    return std::nullopt;
}

} // namespace

std::error_code make_error_code(MissingOnFiling missing)
{
    static const MissingOnFilingCategory category;
    return {static_cast<int>(missing), category};
}

QString FilingFailureReason(FilingStep step, const QString& name, std::error_code error,
                            ExistingTarget existing)
{
    if (error == std::errc::file_exists)
        return alreadyThere(step, name, existing);
    // Without a look at the folders: what is missing on a rename is the
    // page, on a move most likely the destination.
    if (error == MissingOnFiling::PageGone ||
        (error == std::errc::no_such_file_or_directory && step == FilingStep::Rename))
        return QStringLiteral("страницы уже нет в каталоге");
    if (error == MissingOnFiling::NoFolder || error == std::errc::no_such_file_or_directory ||
        error == std::errc::not_a_directory)
        return QStringLiteral("нет такого каталога");
    if (error == MoveError::SourceReplacedCopyInPlace)
        return QStringLiteral("страницу подменили во время переноса; прежняя страница "
                              "сохранена как ") +
               name;
    if (error == MoveError::SourceReplacedCopyKept)
        return QStringLiteral("страницу подменили во время переноса; прежняя страница "
                              "сохранена рядом с ") +
               name + QStringLiteral(" под скрытым именем .moving-") + name + QStringLiteral("-…");
    if (const std::optional<QString> reason = moveErrorReason(step, Moved::Page, error))
        return *reason;
    if (error == TargetNameError::NoName)
        return QStringLiteral("нет цифрового имени");
    if (error == TargetNameError::NotAFileName)
        return QStringLiteral("имя «") + NameForLog(name) +
               QStringLiteral("» не годится для файла");
    if (error == TargetNameError::KeptForTheIndex)
        return QStringLiteral("имя ") + name + QStringLiteral(" оставлено для индекса каталога");
    if (error == TargetNameError::KeptForWorkingFiles)
        return QStringLiteral("имя «") + NameForLog(name) +
               QStringLiteral("» оставлено для рабочих файлов программы");
    return errorText(error);
}

QString FolderFileFailureReason(FilingStep step, const QString& name, std::error_code error)
{
    if (error == MissingOnFiling::PageGone)
        return QStringLiteral("файла ") + NameForLog(name) + QStringLiteral(" больше нет");
    if (const std::optional<QString> reason = moveErrorReason(step, Moved::FolderFile, error))
        return *reason;
    return FilingFailureReason(step, name, error);
}

std::optional<QString> closedFolderRefusal(std::error_code error, const QString& folder,
                                           WrittenFolder written)
{
    if (!refusesWriting(error) || folderTakesNewEntries(folder))
        return std::nullopt;
    return written == WrittenFolder::Source ? QStringLiteral("в исходный каталог нельзя писать")
                                            : QStringLiteral("в каталог архива нельзя писать");
}
