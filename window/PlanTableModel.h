#pragma once

#include "pages/FilingPlan.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The plan of a batch as a table: saved name, number, new name, and where
// the page goes or why it stays. Each row keeps only its own texts; the
// destination, the same for every page, is kept once.
class PlanTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { SavedName, Number, NewName, Outcome, ColumnCount };

    PlanTableModel(const std::vector<PlannedPage>& pages, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The bytes the rows take at most, their texts included.
    [[nodiscard]] qsizetype bytesHeld() const;

private:
    struct Row {
        QString savedName;
        QString number;
        QString newName;
        QString note; // the folders that go with it, or why it stays
        bool goes = false;
    };
    QString outcomeOf(const Row& row) const;

    QString m_destination;
    std::vector<Row> m_rows;
};
