#pragma once

#include <QDialog>

#include <vector>

struct PlannedPage;
class PlanTableModel;
class QTableView;

// The plan of a batch, over the window: one row per listed page. "Выполнить"
// accepts the dialog, so that the window runs the batch once it has closed;
// "Закрыть" rejects it.
class PlanDialog final : public QDialog {
    Q_OBJECT

public:
    PlanDialog(const std::vector<PlannedPage>& pages, QWidget* parent);

    [[nodiscard]] const PlanTableModel& model() const { return *m_model; }

private:
    PlanTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
};
