#include "FilingFailure.h"

#include "NameForLog.h"
#include "TargetName.h"
#include "platform/MoveSteps.h"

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
    QString reason = (step == FilingStep::Rename ? QStringLiteral("в каталоге уже есть ")
                                                 : QStringLiteral("в архиве уже есть ")) +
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
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return QStringLiteral("нет прав на запись");
    if (error == std::errc::read_only_file_system)
        return QStringLiteral("диск только для чтения");
    if (error == std::errc::no_space_on_device)
        return QStringLiteral("диск заполнен");
    if (error == std::errc::filename_too_long)
        return QStringLiteral("слишком длинное имя");
    if (error == std::errc::cross_device_link)
        return QStringLiteral("каталог не переносится на другой диск");
    if (error == MoveError::SourceChanged)
        return QStringLiteral("страница изменилась во время переноса");
    if (error == MoveError::NotTheFileCopied)
        return QStringLiteral("страницу подменили во время переноса");
    if (error == MoveError::SourceReplacedCopyInPlace)
        return QStringLiteral("страницу подменили во время переноса; прежняя страница "
                              "сохранена как ") +
               name;
    if (error == MoveError::SourceReplacedCopyKept)
        return QStringLiteral("страницу подменили во время переноса; прежняя страница "
                              "сохранена рядом с ") +
               name + QStringLiteral(" под скрытым именем .moving-") + name + QStringLiteral("-…");
    if (error == MoveError::CopyLengthDiffers)
        return QStringLiteral("копия вышла не той длины");
    if (error == MoveError::SourceOpenForWriting)
        return QStringLiteral("страницу ещё пишет другая программа");
    if (error == MoveError::SourceOpenedForWriting)
        return QStringLiteral("другая программа открыла страницу для записи во время переноса");
    if (error == MoveError::CopyReplaced)
        return QStringLiteral("копию в архиве подменили во время переноса");
    if (error == MoveError::SourceMayBeWritten)
        return QStringLiteral("страница, возможно, ещё записывается");
    if (error == TargetNameError::NoName)
        return QStringLiteral("нет цифрового имени");
    if (error == TargetNameError::NotAFileName)
        return QStringLiteral("имя «") + NameForLog(name) +
               QStringLiteral("» не годится для файла");
    if (error == TargetNameError::KeptForTheIndex)
        return QStringLiteral("имя ") + name + QStringLiteral(" оставлено для индекса каталога");
    return QString::fromLocal8Bit(error.message());
}
