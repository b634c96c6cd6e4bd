/*
 * Paints the items grid's cells. paint clears the style's per-cell hover state and lays the hover
 * colour over the whole row the grid reports. It then hands Progress cells to paintProgress and
 * every other cell to the standard delegate, which uses BarFrame and BarRect for the bar's
 * geometry.
 */
#include "ItemsGridDelegate.h"

#include "ItemsGridModel.h"
#include "cGrid.h"
#include "core/settings/AppOptions.h"
#include "gui/widgets/WindowHelpers.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace rb::gui {

ItemsGridDelegate::ItemsGridDelegate(cGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QRect ItemsGridDelegate::BarFrame(const QRect& cell) {
    return cell.adjusted(2, 2, -2, -1);
}

QRect ItemsGridDelegate::BarRect(const QRect& frame, double fraction) {
    QRect bar = frame;
    // The fraction is clamped first, so values below 0 or above 1 give an empty or a full bar; a
    // 96-pixel frame at 0.5 gives 48 pixels.
    bar.setWidth(int(std::lround(qBound(0.0, fraction, 1.0) * frame.width())));
    return bar;
}

void ItemsGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // The row under the mouse is highlighted as a whole when hover tracking is on.
    opt.state &= ~QStyle::State_MouseOver;
    // HoverRow and the keyed columns count from 1, hence the +1; a selected row keeps its
    // selection colour instead of the hover one.
    if (m_grid->HoverTracking() && index.row() + 1 == m_grid->HoverRow() &&
        !(opt.state & QStyle::State_Selected))
        painter->fillRect(opt.rect, m_grid->palette().color(QPalette::Highlight).lighter(135));
    if (index.column() + 1 == ColProgress) {
        paintProgress(painter, opt, index);
        return;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

void ItemsGridDelegate::paintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // save and restore keep the pen, brush and font set here from carrying over to the next cell
    // painted.
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
    const QRect frame = BarFrame(option.rect);
    const QRect bar = BarRect(frame, index.data(ItemsGridModel::PercentRole).toDouble());
    // With no application colour chosen (the stored 0 is black) the bar would hide its text;
    // it takes the style's highlight colour then.
    const QColor to = g_Options.View.lAppColor == 0 ? option.palette.color(QPalette::Active, QPalette::Highlight)
                                                    : ColorFromValue(g_Options.View.lAppColor);
    if (bar.width() > 0) GradientFillRect(*painter, bar, Qt::white, to);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(frame, Qt::AlignCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, frame.width()));
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    // A stroked rectangle is one pen width larger than its size, so the frame is shrunk by one
    // pixel to stay inside the cell.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace rb::gui
