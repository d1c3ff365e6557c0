#include "PlanDialog.h"

#include "PlanTableModel.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

PlanDialog::PlanDialog(const std::vector<PlannedPage>& pages, QWidget* parent)
    : QDialog(parent), m_model(new PlanTableModel(pages, this)), m_table(new QTableView(this))
{
    setObjectName(QStringLiteral("PlanDialog"));
    setWindowTitle(QStringLiteral("План"));
    setModal(true);

    m_table->setObjectName(QStringLiteral("PlanTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    // Rows of one height, so that the view never measures a row's contents:
    // a plan of many pages opens at once.
    QHeaderView* const rows = m_table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The names and numbers are as wide as the first rows need, which the
    // header measures on a sample of rows, not on every one.
    m_table->resizeColumnsToContents();
    m_table->setAccessibleName(windowTitle());

    auto* const buttons = new QDialogButtonBox(this);
    QPushButton* const run =
        buttons->addButton(QStringLiteral("Выполнить"), QDialogButtonBox::AcceptRole);
    run->setObjectName(QStringLiteral("PlanRunButton"));
    QPushButton* const close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("PlanCloseButton"));
    close->setDefault(true); // Return does not file the pages by chance
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    // Wider than the window, whose list is narrow: the reasons are long.
    if (parent != nullptr) {
        const QRect room = parent->screen()->availableGeometry();
        resize(std::min(std::max(parent->width() * 3 / 2, 720), room.width() * 9 / 10),
               std::min(parent->height(), room.height() * 9 / 10));
    }
}
