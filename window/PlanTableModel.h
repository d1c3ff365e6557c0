#pragma once

#include "pages/FilingPlan.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The plan of a batch as a table: saved name, number, new name, and where
// the page goes or why it stays. Each row keeps only its own texts, in one
// block; the destination, the same for every page, is kept once.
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

    // The bytes the rows take, their texts included.
    [[nodiscard]] qsizetype bytesHeld() const;

private:
    // A row's texts end to end in one block, so that a row costs one
    // allocation: the saved name, the number, the new name, and the note
    // (the folders that go with the page, or why it stays).
    struct Row {
        QString texts;
        int numberAt = 0;
        int newNameAt = 0;
        int noteAt = 0;
        bool goes = false;

        [[nodiscard]] QStringView part(int from, int to) const
        {
            return QStringView(texts).sliced(from, to - from);
        }
        [[nodiscard]] QStringView savedName() const { return part(0, numberAt); }
        [[nodiscard]] QStringView number() const { return part(numberAt, newNameAt); }
        [[nodiscard]] QStringView newName() const { return part(newNameAt, noteAt); }
        [[nodiscard]] QStringView note() const { return part(noteAt, int(texts.size())); }
    };
    static Row rowOf(const PlannedPage& page);
    QString outcomeOf(const Row& row) const;

    QString m_destination;
    std::vector<Row> m_rows;
};
