/*
 * Sorts Win32 error numbers into the kinds of CommonError. One constant table pairs each number
 * with its kind, and commonSystemError() walks it from the top until a number fits. Several
 * numbers may share a kind, so a kind does not lead back to one number. The table is fixed at
 * compile time, so calls need no order and share no changing state.
 */
#include "SystemErrors.h"

#include <array>
#include <utility>
#include <windows.h>

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD diskQuotaExceeded = 1295;

// What the Win32 calls of platform/windows hand back, by windowsError().
constexpr std::array win32Errors{
    std::pair<DWORD, CommonError>{ERROR_CRC, CommonError::InputOutput},
    std::pair<DWORD, CommonError>{ERROR_IO_DEVICE, CommonError::InputOutput},
    std::pair<DWORD, CommonError>{ERROR_READ_FAULT, CommonError::InputOutput},
    std::pair<DWORD, CommonError>{ERROR_WRITE_FAULT, CommonError::InputOutput},
    std::pair<DWORD, CommonError>{ERROR_GEN_FAILURE, CommonError::InputOutput},
    std::pair<DWORD, CommonError>{ERROR_DISK_FULL, CommonError::DiskFull},
    std::pair<DWORD, CommonError>{ERROR_HANDLE_DISK_FULL, CommonError::DiskFull},
    std::pair<DWORD, CommonError>{diskQuotaExceeded, CommonError::QuotaExceeded},
    std::pair<DWORD, CommonError>{ERROR_WRITE_PROTECT, CommonError::ReadOnlyDisk},
    std::pair<DWORD, CommonError>{ERROR_ACCESS_DENIED, CommonError::NoPermission},
    std::pair<DWORD, CommonError>{ERROR_PRIVILEGE_NOT_HELD, CommonError::NoPermission},
    std::pair<DWORD, CommonError>{ERROR_TOO_MANY_OPEN_FILES, CommonError::TooManyOpenFiles},
    std::pair<DWORD, CommonError>{ERROR_CANT_RESOLVE_FILENAME, CommonError::LinkLoop},
    std::pair<DWORD, CommonError>{ERROR_FILENAME_EXCED_RANGE, CommonError::NameTooLong},
    std::pair<DWORD, CommonError>{ERROR_NOT_SAME_DEVICE, CommonError::OtherDisk},
    std::pair<DWORD, CommonError>{ERROR_BUSY, CommonError::Busy},
    std::pair<DWORD, CommonError>{ERROR_PATH_BUSY, CommonError::Busy},
    std::pair<DWORD, CommonError>{ERROR_SHARING_VIOLATION, CommonError::OpenElsewhere},
    std::pair<DWORD, CommonError>{ERROR_USER_MAPPED_FILE, CommonError::OpenElsewhere},
    std::pair<DWORD, CommonError>{ERROR_LOCK_VIOLATION, CommonError::LockedElsewhere},
    std::pair<DWORD, CommonError>{ERROR_FILE_NOT_FOUND, CommonError::NoSuchFile},
    std::pair<DWORD, CommonError>{ERROR_PATH_NOT_FOUND, CommonError::NoSuchFile},
    std::pair<DWORD, CommonError>{ERROR_ALREADY_EXISTS, CommonError::NameTaken},
    std::pair<DWORD, CommonError>{ERROR_FILE_EXISTS, CommonError::NameTaken},
    std::pair<DWORD, CommonError>{ERROR_DIRECTORY, CommonError::NotAFolder},
    std::pair<DWORD, CommonError>{ERROR_DIR_NOT_EMPTY, CommonError::FolderNotEmpty},
    std::pair<DWORD, CommonError>{ERROR_NOT_SUPPORTED, CommonError::NotSupported},
    std::pair<DWORD, CommonError>{ERROR_INVALID_FUNCTION, CommonError::NotSupported},
    std::pair<DWORD, CommonError>{ERROR_NOT_ENOUGH_MEMORY, CommonError::OutOfMemory},
    std::pair<DWORD, CommonError>{ERROR_OUTOFMEMORY, CommonError::OutOfMemory},
};

} // namespace

// The system's numbers are Win32's, as windowsError() makes them.
std::optional<CommonError> commonSystemError(int value)
{
    // Each number stands in the table once, so the order of rows decides nothing; of two equal
    // ones the upper would win. ERROR_SHARING_VIOLATION, 32, gives OpenElsewhere, and
    // ERROR_LOCK_VIOLATION, 33, LockedElsewhere. Only the number arrives, not its category: an
    // errno value such as EEXIST, 17, would be taken for ERROR_NOT_SAME_DEVICE and give OtherDisk.
    for (const auto& [code, error] : win32Errors)
        if (static_cast<int>(code) == value)
            return error;
    // Zero, which means success, has no row and ends here, as does a failure such as
    // ERROR_INVALID_HANDLE, 6, so an empty answer does not mean that nothing failed.
    return std::nullopt;
}
