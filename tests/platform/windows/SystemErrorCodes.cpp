/*
 * Builds a table that pairs Windows error codes with the Russian words expected for them. Each row
 * holds a label, the code as a std::error_code of the system category, and the text. Codes that
 * mean the same to a user share one string, declared ahead of the table; a text with a single code
 * stands in its row.
 */
#include "SystemErrorCodes.h"

#include <windows.h>

// The list is built anew on each call and keeps no state between calls. A new code needs only a
// new row, with a shared string where its wording already exists.
QList<NamedErrorCode> systemErrorCodes()
{
    // DWORD is unsigned and std::error_code holds an int, hence the cast. The category matters as
    // much as the number: ERROR_DISK_FULL becomes value 112 in system_category, and the same 112
    // in generic_category would be an errno value and compare unequal.
    const auto code = [](DWORD value) {
        return std::error_code(static_cast<int>(value), std::system_category());
    };
    const QString io = QStringLiteral("ошибка ввода-вывода");
    const QString full = QStringLiteral("диск заполнен");
    // A write-protected disk is kept apart from this and has words of its own in the table.
    const QString noPermission = QStringLiteral("нет прав на запись");
    // Busy, open elsewhere and locked are three different texts, so moving a code between them
    // changes what is expected for it.
    const QString busy = QStringLiteral("файл или каталог занят");
    const QString openElsewhere = QStringLiteral("файл открыт другой программой");
    const QString noSuchFile = QStringLiteral("нет такого файла или каталога");
    const QString taken = QStringLiteral("имя уже занято");
    const QString unsupported = QStringLiteral("диск или система не умеет этого");
    const QString memory = QStringLiteral("не хватает памяти");
    // The last row has a null QString for its text, so a reader of the list must handle a row
    // without words.
    return {
        {"ERROR_CRC", code(ERROR_CRC), io},
        {"ERROR_IO_DEVICE", code(ERROR_IO_DEVICE), io},
        {"ERROR_READ_FAULT", code(ERROR_READ_FAULT), io},
        {"ERROR_WRITE_FAULT", code(ERROR_WRITE_FAULT), io},
        {"ERROR_GEN_FAILURE", code(ERROR_GEN_FAILURE), io},
        {"ERROR_DISK_FULL", code(ERROR_DISK_FULL), full},
        {"ERROR_HANDLE_DISK_FULL", code(ERROR_HANDLE_DISK_FULL), full},
        {"ERROR_DISK_QUOTA_EXCEEDED", code(1295), // which MinGW's headers lack
         QStringLiteral("превышена квота на диске")},
        {"ERROR_WRITE_PROTECT", code(ERROR_WRITE_PROTECT),
         QStringLiteral("диск только для чтения")},
        {"ERROR_ACCESS_DENIED", code(ERROR_ACCESS_DENIED), noPermission},
        {"ERROR_PRIVILEGE_NOT_HELD", code(ERROR_PRIVILEGE_NOT_HELD), noPermission},
        {"ERROR_TOO_MANY_OPEN_FILES", code(ERROR_TOO_MANY_OPEN_FILES),
         QStringLiteral("программа открыла слишком много файлов")},
        {"ERROR_CANT_RESOLVE_FILENAME", code(ERROR_CANT_RESOLVE_FILENAME),
         QStringLiteral("слишком много символических ссылок в пути")},
        {"ERROR_FILENAME_EXCED_RANGE", code(ERROR_FILENAME_EXCED_RANGE),
         QStringLiteral("слишком длинное имя")},
        {"ERROR_NOT_SAME_DEVICE", code(ERROR_NOT_SAME_DEVICE),
         QStringLiteral("каталог не переносится на другой диск")},
        {"ERROR_BUSY", code(ERROR_BUSY), busy},
        {"ERROR_PATH_BUSY", code(ERROR_PATH_BUSY), busy},
        {"ERROR_SHARING_VIOLATION", code(ERROR_SHARING_VIOLATION), openElsewhere},
        {"ERROR_USER_MAPPED_FILE", code(ERROR_USER_MAPPED_FILE), openElsewhere},
        {"ERROR_LOCK_VIOLATION", code(ERROR_LOCK_VIOLATION),
         QStringLiteral("файл заблокирован другой программой")},
        {"ERROR_FILE_NOT_FOUND", code(ERROR_FILE_NOT_FOUND), noSuchFile},
        {"ERROR_PATH_NOT_FOUND", code(ERROR_PATH_NOT_FOUND), noSuchFile},
        {"ERROR_ALREADY_EXISTS", code(ERROR_ALREADY_EXISTS), taken},
        {"ERROR_FILE_EXISTS", code(ERROR_FILE_EXISTS), taken},
        {"ERROR_DIRECTORY", code(ERROR_DIRECTORY), QStringLiteral("часть пути — не каталог")},
        {"ERROR_DIR_NOT_EMPTY", code(ERROR_DIR_NOT_EMPTY), QStringLiteral("каталог не пуст")},
        {"ERROR_NOT_SUPPORTED", code(ERROR_NOT_SUPPORTED), unsupported},
        {"ERROR_INVALID_FUNCTION", code(ERROR_INVALID_FUNCTION), unsupported},
        {"ERROR_NOT_ENOUGH_MEMORY", code(ERROR_NOT_ENOUGH_MEMORY), memory},
        {"ERROR_OUTOFMEMORY", code(ERROR_OUTOFMEMORY), memory},
        {"ERROR_NOT_READY, left to the system", code(ERROR_NOT_READY), QString()},
    };
}
