#include "FileListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Every item is one line of the same font: the view never measures them one by one.
    setUniformItemSizes(true);
}

int FileListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // Only the left button on an item selects; a press elsewhere keeps the
    // selection as it is, as in a classic list box.
    m_pressedOnItem = false;
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    m_pressedOnItem = true;
    QListWidget::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A drag that began on an item ends the click where the selection went.
    if (std::exchange(m_pressedOnItem, false) && selectedRow() >= 0)
        emit selectionMadeByUser();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected, the first Down selects the first item, as a list
    // box does; Qt would move on from the item that is merely current, as
    // the first item is once the list takes the focus.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Down && plain && selectedRow() < 0 && count() > 0) {
        setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        emit selectionMadeByUser();
        return;
    }
    const int before = selectedRow();
    QListWidget::keyPressEvent(event);
    const int after = selectedRow();
    if (after >= 0 && after != before)
        emit selectionMadeByUser();
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const
{
    // Control with a click or a space would take the selection away; here it
    // selects the item again, so that a selected item stays selected.
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return command;
}
