#pragma once
// Draws the cells of the items grid: the hover highlight of the row under the mouse and
// the Progress cells as a bar (a gradient from white to the application colour as wide as
// the row's fraction, the text over it and a black frame).
#include <QStyledItemDelegate>

namespace rb::gui {

class cGrid;

class ItemsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ItemsGridDelegate(cGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The part of a Progress cell the bar may fill: the cell less 2 pixels on the left, top
    // and right and 1 at the bottom.
    static QRect BarFrame(const QRect& cell);
    // The filled part of that frame for a fraction 0 to 1.
    static QRect BarRect(const QRect& frame, double fraction);

private:
    void paintProgress(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    cGrid* m_grid;
};

} // namespace rb::gui
