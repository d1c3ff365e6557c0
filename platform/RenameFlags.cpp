/*
 * Classifies rename errors by portable condition, not raw number.
 */
#include "RenameFlags.h"

bool renameFlagRefused(const std::error_code& error)
{
    // Success matches none, so gives false.
    return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
           error == std::errc::operation_not_supported;
}
