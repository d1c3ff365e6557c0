#include "ErrorText.h"

#include "SystemErrors.h"

#include <array>
#include <utility>

namespace {

// std::errc rather than a switch on errno: some names share a number on
// some systems (ENOTSUP and EOPNOTSUPP on Linux).
constexpr std::array errnoErrors{
    std::pair{std::errc::io_error, CommonError::InputOutput},
    std::pair{std::errc::no_space_on_device, CommonError::DiskFull},
    std::pair{std::errc::read_only_file_system, CommonError::ReadOnlyDisk},
    std::pair{std::errc::permission_denied, CommonError::NoPermission},
    std::pair{std::errc::operation_not_permitted, CommonError::NoPermission},
    std::pair{std::errc::too_many_files_open, CommonError::TooManyOpenFiles},
    std::pair{std::errc::too_many_files_open_in_system, CommonError::TooManyOpenFilesInSystem},
    std::pair{std::errc::too_many_symbolic_link_levels, CommonError::LinkLoop},
    std::pair{std::errc::filename_too_long, CommonError::NameTooLong},
    std::pair{std::errc::cross_device_link, CommonError::OtherDisk},
    std::pair{std::errc::device_or_resource_busy, CommonError::Busy},
    std::pair{std::errc::text_file_busy, CommonError::ProgramRunning},
    std::pair{std::errc::no_such_file_or_directory, CommonError::NoSuchFile},
    std::pair{std::errc::file_exists, CommonError::NameTaken},
    std::pair{std::errc::not_a_directory, CommonError::NotAFolder},
    std::pair{std::errc::is_a_directory, CommonError::IsAFolder},
    std::pair{std::errc::directory_not_empty, CommonError::FolderNotEmpty},
    std::pair{std::errc::not_supported, CommonError::NotSupported},
    std::pair{std::errc::operation_not_supported, CommonError::NotSupported},
    std::pair{std::errc::function_not_supported, CommonError::NotSupported},
    std::pair{std::errc::not_enough_memory, CommonError::OutOfMemory},
};

QString wordsFor(CommonError error)
{
    switch (error) {
    case CommonError::InputOutput:
        return QStringLiteral("ошибка ввода-вывода");
    case CommonError::DiskFull:
        return QStringLiteral("диск заполнен");
    case CommonError::QuotaExceeded:
        return QStringLiteral("превышена квота на диске");
    case CommonError::ReadOnlyDisk:
        return QStringLiteral("диск только для чтения");
    case CommonError::NoPermission:
        return QStringLiteral("нет прав на запись");
    case CommonError::TooManyOpenFiles:
        return QStringLiteral("программа открыла слишком много файлов");
    case CommonError::TooManyOpenFilesInSystem:
        return QStringLiteral("в системе открыто слишком много файлов");
    case CommonError::LinkLoop:
        return QStringLiteral("слишком много символических ссылок в пути");
    case CommonError::NameTooLong:
        return QStringLiteral("слишком длинное имя");
    case CommonError::OtherDisk:
        return QStringLiteral("каталог не переносится на другой диск");
    case CommonError::Busy:
        return QStringLiteral("файл или каталог занят");
    case CommonError::ProgramRunning:
        return QStringLiteral("файл занят: это работающая программа");
    case CommonError::OpenElsewhere:
        return QStringLiteral("файл открыт другой программой");
    case CommonError::LockedElsewhere:
        return QStringLiteral("файл заблокирован другой программой");
    case CommonError::NoSuchFile:
        return QStringLiteral("нет такого файла или каталога");
    case CommonError::NameTaken:
        return QStringLiteral("имя уже занято");
    case CommonError::NotAFolder:
        return QStringLiteral("часть пути — не каталог");
    case CommonError::IsAFolder:
        return QStringLiteral("это каталог");
    case CommonError::FolderNotEmpty:
        return QStringLiteral("каталог не пуст");
    case CommonError::NotSupported:
        return QStringLiteral("диск или система не умеет этого");
    case CommonError::OutOfMemory:
        return QStringLiteral("не хватает памяти");
    }
    return {};
}

std::optional<CommonError> commonError(const std::error_code& error)
{
    if (error.category() == std::generic_category())
        return commonErrnoError(error.value());
    if (error.category() == std::system_category())
        return commonSystemError(error.value());
    return std::nullopt;
}

} // namespace

std::optional<CommonError> commonErrnoError(int value)
{
    for (const auto& [code, error] : errnoErrors)
        if (static_cast<int>(code) == value)
            return error;
    return std::nullopt;
}

std::optional<QString> ownErrorText(std::error_code error)
{
    if (const std::optional<CommonError> common = commonError(error))
        return wordsFor(*common);
    return std::nullopt;
}

QString errorText(std::error_code error)
{
    return ownErrorText(error).value_or(QString::fromLocal8Bit(error.message()));
}

bool refusesWriting(std::error_code error)
{
    const std::optional<CommonError> common = commonError(error);
    return common == CommonError::NoPermission || common == CommonError::ReadOnlyDisk;
}
