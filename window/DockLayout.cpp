#include "DockLayout.h"

#include <QWidget>

#include <algorithm>

DockLayout::DockLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

DockLayout::~DockLayout() = default;

void DockLayout::addDocked(QWidget* widget, Edge edge)
{
    addChildWidget(widget);
    const int extent = edge == Edge::Bottom ? widget->height() : widget->width();
    dock(std::make_unique<QWidgetItem>(widget), edge, extent);
}

void DockLayout::addItem(QLayoutItem* item)
{
    std::unique_ptr<QLayoutItem> owned(item);
    const int extent = owned->sizeHint().height();
    dock(std::move(owned), Edge::Bottom, extent);
}

void DockLayout::dock(std::unique_ptr<QLayoutItem> item, Edge edge, int extent)
{
    m_docks.push_back({std::move(item), edge, extent});
    invalidate();
}

int DockLayout::count() const
{
    return static_cast<int>(m_docks.size());
}

QLayoutItem* DockLayout::itemAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_docks[static_cast<size_t>(index)].item.get();
}

QLayoutItem* DockLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    const auto at = m_docks.begin() + index;
    QLayoutItem* const item = at->item.release();
    m_docks.erase(at);
    invalidate();
    return item;
}

QSize DockLayout::sizeHint() const
{
    return minimumSize();
}

QSize DockLayout::minimumSize() const
{
    int bottom = 0;
    int left = 0;
    for (const Dock& dock : m_docks)
        (dock.edge == Edge::Bottom ? bottom : left) += dock.extent;
    return {left, bottom};
}

void DockLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QRect rest = rect;
    for (const Edge edge : {Edge::Bottom, Edge::Left}) {
        for (const Dock& dock : m_docks) {
            if (dock.edge != edge)
                continue;
            if (edge == Edge::Bottom) {
                const int height = std::clamp(rest.height(), 0, dock.extent);
                dock.item->setGeometry(
                    QRect(rest.left(), rest.bottom() - height + 1, rest.width(), height));
                rest.setBottom(rest.bottom() - height);
            } else {
                const int width = std::clamp(rest.width(), 0, dock.extent);
                dock.item->setGeometry(QRect(rest.left(), rest.top(), width, rest.height()));
                rest.setLeft(rest.left() + width);
            }
        }
    }
}
