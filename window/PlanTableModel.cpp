#include "PlanTableModel.h"

PlanTableModel::Row PlanTableModel::rowOf(const PlannedPage& page)
{
    Row row;
    row.goes = !page.destination.isEmpty();
    const QString note =
        row.goes && page.reason.isEmpty() ? page.folders.join(QStringLiteral(", ")) : page.reason;
    row.texts.reserve(page.savedName.size() + page.number.size() + page.newName.size() +
                      note.size());
    row.texts += page.savedName;
    row.numberAt = int(row.texts.size());
    row.texts += page.number;
    row.newNameAt = int(row.texts.size());
    row.texts += page.newName;
    row.noteAt = int(row.texts.size());
    row.texts += note;
    return row;
}

PlanTableModel::PlanTableModel(const std::vector<PlannedPage>& pages, QObject* parent)
    : QAbstractTableModel(parent)
{
    m_rows.reserve(pages.size());
    for (const PlannedPage& page : pages) {
        if (!page.destination.isEmpty())
            m_destination = page.destination;
        m_rows.push_back(rowOf(page));
    }
}

int PlanTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PlanTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString PlanTableModel::outcomeOf(const Row& row) const
{
    if (!row.goes)
        return row.note().isEmpty() ? QStringLiteral("остаётся в каталоге") : row.note().toString();
    if (row.note().isEmpty())
        return m_destination;
    return m_destination + QStringLiteral(", с папками: ") + row.note().toString();
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (index.column()) {
    case SavedName:
        return row.savedName().toString();
    case Number:
        return row.number().toString();
    case NewName:
        return row.newName().toString();
    case Outcome:
        return outcomeOf(row);
    default:
        return {};
    }
}

QVariant PlanTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SavedName:
        return QStringLiteral("Файл");
    case Number:
        return QStringLiteral("Номер");
    case NewName:
        return QStringLiteral("Новое имя");
    case Outcome:
        return QStringLiteral("Куда или почему остаётся");
    default:
        return {};
    }
}

qsizetype PlanTableModel::bytesHeld() const
{
    qsizetype bytes = qsizetype(m_rows.capacity() * sizeof(Row));
    for (const Row& row : m_rows)
        bytes += qsizetype(row.texts.capacity() * sizeof(QChar));
    return bytes;
}
