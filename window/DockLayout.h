#pragma once

#include <QLayout>

#include <memory>
#include <vector>

// Docks widgets to edges of their parent the way the classic form designer
// does: the widgets docked to the bottom come first, from the edge inwards,
// each keeping its height across the full width; then those docked to the
// left, each keeping its width over the height that is left. Widgets not in
// the layout keep the places they were given.
class DockLayout : public QLayout {
public:
    enum class Edge { Bottom, Left };

    explicit DockLayout(QWidget* parent);
    ~DockLayout() override;

    // Docks a widget; the extent it keeps is its present height or width.
    void addDocked(QWidget* widget, Edge edge);

    void addItem(QLayoutItem* item) override; // docks to the bottom at its size hint
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Dock {
        std::unique_ptr<QLayoutItem> item;
        Edge edge;
        int extent;
    };

    void dock(std::unique_ptr<QLayoutItem> item, Edge edge, int extent);

    std::vector<Dock> m_docks;
};
