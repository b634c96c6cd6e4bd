#pragma once
// Shows an items list in the items grid: one row per item, the 25 keyed columns of its
// record. The model keeps nothing of its own; it follows the list's change signals. The
// mark and type columns show their icon number as a picture and no text.
#include "core/lists/ItemsList.h"

#include <QAbstractTableModel>

#include <memory>

namespace rb::gui {

class ItemsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The progress fraction (0 to 1) of a row, for drawing its bar.
    static constexpr int PercentRole = Qt::UserRole + 1;
    // The icon number of a cell, -1 for none.
    static constexpr int IconRole = Qt::UserRole + 2;

    // Shows an empty list of its own until it is given another.
    explicit ItemsGridModel(QObject* parent = nullptr);
    ~ItemsGridModel() override;

    const std::shared_ptr<ItemsList>& list() const { return m_list; }
    void setList(std::shared_ptr<ItemsList> list);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;

    // Tells the views that cells changed without changing them (a repaint). Rows and
    // columns here count from 0, as the model's indexes do.
    void touch(int row, int firstColumn, int lastColumn);

    static int IconNumber(const QString& text);

private:
    void follow(ItemsList* list);

    std::shared_ptr<ItemsList> m_list;
};

} // namespace rb::gui
