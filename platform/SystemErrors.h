#pragma once

#include <optional>

// The common errors whose words are the program's own, whichever system
// reported them and by whatever number.
enum class CommonError {
    InputOutput,
    DiskFull,
    QuotaExceeded,
    ReadOnlyDisk,
    NoPermission,
    TooManyOpenFiles,
    TooManyOpenFilesInSystem,
    LinkLoop,
    NameTooLong,
    OtherDisk,
    Busy,
    ProgramRunning,
    OpenElsewhere,
    LockedElsewhere,
    NoSuchFile,
    NameTaken,
    NotAFolder,
    IsAFolder,
    FolderNotEmpty,
    NotSupported,
    OutOfMemory,
};

// The common error a C library number names, as std::generic_category()
// holds it on either system.
[[nodiscard]] std::optional<CommonError> commonErrnoError(int value);

// The system's side: the common error a number of std::system_category()
// names, an errno value on POSIX and a Win32 error on Windows.
[[nodiscard]] std::optional<CommonError> commonSystemError(int value);
