#include "SystemErrorCodes.h"

#include <cerrno>

QList<NamedErrorCode> systemErrorCodes()
{
    const auto code = [](int value) {
        return std::error_code(value, std::system_category());
    };
    return {
        {"EIO", code(EIO), QStringLiteral("ошибка ввода-вывода")},
        {"ENOSPC", code(ENOSPC), QStringLiteral("диск заполнен")},
        {"EDQUOT", code(EDQUOT), QStringLiteral("превышена квота на диске")},
        {"EROFS", code(EROFS), QStringLiteral("диск только для чтения")},
        {"EACCES", code(EACCES), QStringLiteral("нет прав на запись")},
        {"EPERM", code(EPERM), QStringLiteral("нет прав на запись")},
        {"EMFILE", code(EMFILE), QStringLiteral("программа открыла слишком много файлов")},
        {"ENFILE", code(ENFILE), QStringLiteral("в системе открыто слишком много файлов")},
        {"ELOOP", code(ELOOP), QStringLiteral("слишком много символических ссылок в пути")},
        {"ENAMETOOLONG", code(ENAMETOOLONG), QStringLiteral("слишком длинное имя")},
        {"EXDEV", code(EXDEV), QStringLiteral("каталог не переносится на другой диск")},
        {"EBUSY", code(EBUSY), QStringLiteral("файл или каталог занят")},
        {"ETXTBSY", code(ETXTBSY), QStringLiteral("файл занят: это работающая программа")},
        {"ENOENT", code(ENOENT), QStringLiteral("нет такого файла или каталога")},
        {"EEXIST", code(EEXIST), QStringLiteral("имя уже занято")},
        {"ENOTDIR", code(ENOTDIR), QStringLiteral("часть пути — не каталог")},
        {"EISDIR", code(EISDIR), QStringLiteral("это каталог")},
        {"ENOTEMPTY", code(ENOTEMPTY), QStringLiteral("каталог не пуст")},
        {"ENOTSUP", code(ENOTSUP), QStringLiteral("диск или система не умеет этого")},
        {"EOPNOTSUPP", code(EOPNOTSUPP), QStringLiteral("диск или система не умеет этого")},
        {"ENOSYS", code(ENOSYS), QStringLiteral("диск или система не умеет этого")},
        {"ENOMEM", code(ENOMEM), QStringLiteral("не хватает памяти")},
        {"EFBIG, left to the system", code(EFBIG), QString()},
    };
}
