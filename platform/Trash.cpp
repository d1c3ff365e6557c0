/*
 * Asks the fault seam first, then has Qt move the path into the trash.
 */
#include "Trash.h"

#include "MoveSteps.h"

#include <QDir>
#include <QFile>

Trashed moveToTrash(const QString& path)
{
    if (const std::error_code refused =
            MoveStepFaults::before(MoveStep::MoveToTrash, {QFile::encodeName(path), {}}))
        return {refused, {}};
    QString pathInTrash;
    // Qt tells only success or failure here, so one general error stands for every reason.
    if (!QFile::moveToTrash(path, &pathInTrash))
        return {std::make_error_code(std::errc::operation_not_supported), {}};
    return {{}, QDir::toNativeSeparators(pathInTrash)};
}
