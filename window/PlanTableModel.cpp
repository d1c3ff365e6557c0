#include "PlanTableModel.h"

PlanTableModel::PlanTableModel(const std::vector<PlannedPage>& pages, QObject* parent)
    : QAbstractTableModel(parent)
{
    m_rows.reserve(pages.size());
    for (const PlannedPage& page : pages) {
        const bool goes = !page.destination.isEmpty();
        if (goes)
            m_destination = page.destination;
        m_rows.push_back(
            {page.savedName, page.number, page.newName,
             goes && page.reason.isEmpty() ? page.folders.join(QStringLiteral(", ")) : page.reason,
             goes});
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
        return row.note.isEmpty() ? QStringLiteral("остаётся в каталоге") : row.note;
    if (row.note.isEmpty())
        return m_destination;
    return m_destination + QStringLiteral(", с папками: ") + row.note;
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (index.column()) {
    case SavedName:
        return row.savedName;
    case Number:
        return row.number;
    case NewName:
        return row.newName;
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
    // A text that rows share (a reason said of many) counts once per row: at most.
    const auto textBytes = [](const QString& text) {
        return qsizetype(text.capacity() * sizeof(QChar));
    };
    qsizetype bytes = qsizetype(m_rows.capacity() * sizeof(Row));
    for (const Row& row : m_rows)
        bytes += textBytes(row.savedName) + textBytes(row.number) + textBytes(row.newName) +
                 textBytes(row.note);
    return bytes;
}
