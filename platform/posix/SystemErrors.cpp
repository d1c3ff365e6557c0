#include "SystemErrors.h"

#include <cerrno>

// The system's numbers are the C library's; a quota is one only POSIX has.
std::optional<CommonError> commonSystemError(int value)
{
    if (value == EDQUOT)
        return CommonError::QuotaExceeded;
    return commonErrnoError(value);
}
