#include "Trash.h"

#include <QDir>
#include <QFile>

namespace {

const TrashFaults* livingRefusal = nullptr;

} // namespace

Trashed moveToTrash(const QString& path)
{
    if (const std::error_code refused = TrashFaults::before(path))
        return {refused, {}};
    QString pathInTrash;
    if (!QFile::moveToTrash(path, &pathInTrash))
        return {std::make_error_code(std::errc::operation_not_supported), {}};
    return {{}, QDir::toNativeSeparators(pathInTrash)};
}

TrashFaults::TrashFaults(Refusal refuse) : m_refuse(std::move(refuse)), m_outer(livingRefusal)
{
    livingRefusal = this;
}

TrashFaults::~TrashFaults()
{
    livingRefusal = m_outer;
}

std::error_code TrashFaults::before(const QString& path)
{
    if (livingRefusal == nullptr || !livingRefusal->m_refuse)
        return {};
    return livingRefusal->m_refuse(path);
}
